/*
 * Runs one particle through its timed life cycle, computes its path and turns its position into a
 * screen quad and a current picture. Within a frame, update settles state and position, transform
 * works on a copy of that position, and project reads the copy, so they belong in this order.
 * Life, delay and picture changes are measured in Clock milliseconds, while motion counts updates
 * through age. Random velocities come from the shared Random sequence, so a birth here shifts what
 * later callers draw.
 */
#include "effects/Partikel.h"

#include "base/Clock.h"
#include "effects/Random.h"
#include "effects/Sprite.h"
#include "geometry/Matrix.h"

#include <cmath>

namespace quarnel {

// Elapsed times are unsigned differences, so they stay right when the tick count wraps: from
// 4294967290 to 4 is 10 ms.
Partikel::Step Partikel::lifeStep(std::uint32_t now) {
    if (delayStart == 0) {
        delayStart = now;
    }
    // The comparison is strict, so even with a delay of 0 the first update only arms the wait, and
    // the birth comes once the tick has moved on.
    if (state == Waiting && now - delayStart > delay) {
        lifeStart = now;
        state = Alive;
        return Step::Born;
    }
    const Step current = state == Alive ? Step::Alive : Step::Waiting;
    // A life of 0 leaves before the death test, so such a particle, once born, stays alive.
    if (life == 0) {
        return current;
    }
    if (lifeStart == 0) {
        lifeStart = now;
    }
    if (state == Alive && now - lifeStart > life) {
        // The next wait is counted from the death, so a full cycle lasts life plus delay.
        delayStart = now;
        state = Waiting;
        return Step::Died;
    }
    return current;
}

void Partikel::update() {
    switch (lifeStep(Clock::tickCount())) {
    case Step::Alive: {
        // The position is worked out afresh from start, so rounding errors do not add up over
        // updates. With velocity 5 and gravity 0.1, t = 10 gives start + 50 - 5. Age grows
        // afterwards, so the first update after a birth still shows the start point.
        const float t = age;
        position.x = start.x + velocity.x * t - gravity.x * t * t * 0.5f;
        position.y = start.y + velocity.y * t - gravity.y * t * t * 0.5f;
        position.z = start.z + velocity.z * t - gravity.z * t * t * 0.5f;
        age += 1.0f;
        break;
    }
    case Step::Born:
        position.assign(start);
        if (randomVelocity == 1) {
            drawRandomVelocity();
        }
        age = 0.0f;
        break;
    case Step::Died:
    case Step::Waiting:
        break;
    }
}

void Partikel::transform(const Matrix& first, const Matrix& second, const Matrix& third) {
    eyePosition.assign(position);
    first.transform(eyePosition);
    second.transform(eyePosition);
    third.transform(eyePosition);
}

void Partikel::project(float distance) {
    const float vx = eyePosition.x;
    const float vy = eyePosition.y;
    // The absolute value keeps the factor positive for either sign of z, so the quad is not
    // mirrored.
    const float k = std::fabs(distance / eyePosition.z);
    screenX = k * vx;
    screenY = k * vy;
    const float hw = width * 0.5f;
    const float hh = height * 0.5f;
    float x0, x1, y0, y1;
    // World-sized quads are widened before the perspective factor is applied: width 64, scale 0.5
    // and k 0.5 give 8 pixels either side of the centre. Otherwise width and height are added as
    // pixels after projection.
    if (scaleWithDistance == 1) {
        const float s = scale;
        x0 = (vx - s * hw) * k;
        x1 = (vx + s * hw) * k;
        y0 = (vy + s * hh) * k;
        y1 = (vy - s * hh) * k;
    } else {
        x0 = screenX - hw;
        x1 = screenX + hw;
        y0 = screenY + hh;
        y1 = screenY - hh;
    }
    corners[0] = {x0, y0};
    corners[1] = {x1, y0};
    corners[2] = {x1, y1};
    corners[3] = {x0, y1};
}

const Sprite* Partikel::advanceImage() {
    if (imageCount > 1) {
        const std::uint32_t now = Clock::tickCount();
        if (lastFrameTick == 0) {
            lastFrameTick = now;
        }
        // At most one picture is stepped per call, however long the gap, and the period restarts
        // from now.
        if (now - lastFrameTick > framePeriod) {
            ++imageIndex;
            lastFrameTick = now;
            if (imageIndex >= imageCount) {
                imageIndex = 0;
            }
        }
    }
    image = images[static_cast<std::size_t>(imageIndex)];
    return image;
}

float Partikel::lifeFraction() {
    if (life == 0) {
        return 0.0f;
    }
    const std::uint32_t now = Clock::tickCount();
    if (lifeStart == 0) {
        lifeStart = now;
    }
    return static_cast<float>(now - lifeStart) / static_cast<float>(life);
}

void Partikel::setMotion(const Vec& origin, const Vec& newVelocity, const Vec& newGravity) {
    start.assign(origin);
    position.assign(origin);
    randomVelocity = 0;
    velocity.assign(newVelocity);
    gravity.assign(newGravity);
}

void Partikel::setRandomMotion(const Vec& origin, float newSpeed, const Vec& min, const Vec& max,
                               const Vec& newGravity) {
    start.assign(origin);
    position.assign(origin);
    velocityMin.assign(min);
    velocityMax.assign(max);
    speed = newSpeed;
    randomVelocity = 1;
    drawRandomVelocity();
    gravity.assign(newGravity);
}

bool Partikel::addImage(const Sprite* sprite) {
    if (sprite == nullptr || !sprite->hasPixels() || imageCount >= maxImages) {
        return false;
    }
    // Each added picture overwrites the size, so the last one accepted sets the quad for all of
    // them, although image starts at the first.
    width = static_cast<float>(sprite->width);
    height = static_cast<float>(sprite->height);
    images[static_cast<std::size_t>(imageCount)] = sprite;
    ++imageCount;
    image = images[0];
    return true;
}

namespace {

// One component of a random velocity: a whole value from min up to (not including) min + the
// truncated width. A range that truncates to width 0 cannot be drawn from and yields min; the
// draw is made all the same so the sequence stays in step.
float randomComponent(float min, float max) {
    const std::int32_t n = static_cast<std::int32_t>(max - min);
    const std::int32_t r = Random::rand();
    return n != 0 ? static_cast<float>(r % n) + min : min;
}

} // namespace

// The x, y, z order of the draws fixes which random number lands where. The range only sets the
// direction, because normalizing and scaling then give the vector the length speed.
void Partikel::drawRandomVelocity() {
    velocity.x = randomComponent(velocityMin.x, velocityMax.x);
    velocity.y = randomComponent(velocityMin.y, velocityMax.y);
    velocity.z = randomComponent(velocityMin.z, velocityMax.z);
    velocity.normalize();
    velocity.scale(speed);
}

} // namespace quarnel
