// One particle of an emitter: a picture that waits, is born at the emitter, flies a ballistic
// path counted in updates, dies after its life time and waits again, for ever.
#pragma once

#include "effects/Object2D.h"
#include "geometry/Vec.h"

#include <array>
#include <cstdint>

namespace quarnel {

class Matrix;
class Sprite;

class Partikel : public Object2D {
public:
    static constexpr int maxImages = 50;

    enum State : std::int32_t { Waiting = 0, Alive = 1 };

    Partikel() = default;
    virtual ~Partikel() = default;

    // One frame of the particle: its life cycle (birth, death, rebirth), then its motion along the
    // fixed path from its start.
    void update();
    // eyePosition = position moved by first, then second, then third (the view's matrices).
    void transform(const Matrix& first, const Matrix& second, const Matrix& third);
    // The screen centre and quad of the particle at this projection distance.
    void project(float distance);
    // Only live particles are drawn.
    bool isAlive() const { return state == Alive; }
    // The sprite mapper, once per drawing: steps the picture animation and returns the picture
    // to draw now; nullptr for a particle without pictures, which must not be drawn.
    const Sprite* advanceImage();
    // The picture shown now, or nullptr; any picture returned has all its pixels.
    const Sprite* picture() const { return image; }
    // The sprite mapper's fading: elapsed part of the current life, 0 for a particle living for ever.
    float lifeFraction();

    // Emitter recipes: fixed motion from origin.
    void setMotion(const Vec& origin, const Vec& newVelocity, const Vec& newGravity);
    // Emitter recipes: a random direction within [min, max) per component, of length newSpeed,
    // drawn now and again at every birth.
    void setRandomMotion(const Vec& origin, float newSpeed, const Vec& min, const Vec& max,
                         const Vec& newGravity);
    // Appends a picture; sprites without all their pixels are refused
    // (false), as are pictures beyond maxImages. The size is taken from the sprite.
    bool addImage(const Sprite* sprite);

    std::uint8_t fade = 0;         // 1: opacity falls from full to none over the life
    const Sprite* image = nullptr; // the picture drawn now; not owned; nullptr without pictures
    Vec start;                     // birth position: the emitter's position
    Vec velocity;                  // displacement per update
    Vec velocityMin;               // lower corner of the random velocity range
    Vec velocityMax;               // upper corner of that range
    Vec gravity;                   // acceleration per update squared; subtracted
    float age = 0.0f;              // alive updates since the last birth
    std::uint8_t randomVelocity = 0;
    float speed = 0.0f;              // length of a random velocity
    std::uint32_t life = 0;          // ms alive; 0 = for ever
    std::uint32_t lifeStart = 0;     // tick of the last birth
    std::uint32_t delay = 0;         // ms of waiting before each birth
    std::uint32_t delayStart = 0;    // tick at which the current wait began; 0 = not armed
    std::uint32_t framePeriod = 0;   // ms per picture when there are several
    std::uint32_t lastFrameTick = 0; // tick of the last picture change
    State state = Waiting;
    std::int32_t imageCount = 0;                   // used entries of images
    std::array<const Sprite*, maxImages> images{}; // the pictures in order; not owned
    std::int32_t imageIndex = 0;                   // index of image in images

private:
    enum class Step { Waiting, Alive, Born, Died };

    Step lifeStep(std::uint32_t now);
    void drawRandomVelocity();
};

} // namespace quarnel
