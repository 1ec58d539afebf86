#include "engine/Camera.h"

#include "animation/AnimationManager.h"
#include "base/Logging.h"
#include "geometry/Line.h"
#include "io/DataInputStream.h"
#include "io/GuardedReader.h"
#include "world/Map.h"

#include <cmath>

namespace quarnel {

namespace {

constexpr GuardedReader reader("Camera::load");

// End point of a probe of the given length along the probe kind's view-space axis.
Vec probeEnd(int kind, float length) {
    switch (kind) {
    case 0:
        return Vec(0.0f, 0.0f, length);
    case 1:
        return Vec(0.0f, 0.0f, -length);
    case 2:
        return Vec(length, 0.0f, 0.0f);
    default:
        return Vec(-length, 0.0f, 0.0f);
    }
}

Vec readVec(DataInputStream& stream) {
    double x = stream.readDouble();
    double y = stream.readDouble();
    double z = stream.readDouble();
    return Vec(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

} // namespace

Camera::Camera() = default;

Camera::~Camera() = default;

void Camera::load(DataInputStream& stream) {
    reader.run([&] {
        currentZone = stream.readInt();
        eyeHeight = stream.readInt();
        position = readVec(stream);
        heading = readVec(stream);
        viewDirection = readVec(stream);
    });
}

void Camera::update() {
    if (walkState == Forward) {
        move(heading, Probe::Forward, true);
    } else if (walkState == Backward) {
        Vec back(heading);
        back.negate();
        move(back, Probe::Backward, false);
    }
    if (strafeState == Right) {
        move(Vec(heading.z, heading.y, -heading.x), Probe::Right, false);
    } else if (strafeState == Left) {
        move(Vec(-heading.z, heading.y, heading.x), Probe::Left, false);
    }
    if (climbState == Up) {
        position.y += stepLength;
    } else if (climbState == Down) {
        position.y -= stepLength;
    }
    if (turnState == TurnLeft) {
        turn(-turnSpeed);
    } else if (turnState == TurnRight) {
        turn(turnSpeed);
    }
    if (pitchState == PitchPlus) {
        tilt(pitchSpeed);
    } else if (pitchState == PitchMinus) {
        tilt(-pitchSpeed);
    }
}

void Camera::turn(float angle) {
    heading.rotateY(angle);
    // The view turns with the heading; rotating about y leaves its y, and so the tilt, as it was.
    viewDirection.rotateY(angle);
}

void Camera::tilt(float angle) {
    // The tilt turns the view about the horizontal axis across the heading: in the vertical plane
    // of the heading, (y, forward) turns as rotateX turns (y, z). A heading without horizontal part
    // counts as +z, as the view's yaw does.
    float hx = 0.0f;
    float hz = 1.0f;
    const float across = std::sqrt(heading.x * heading.x + heading.z * heading.z);
    if (across > 0.0f) {
        hx = heading.x / across;
        hz = heading.z / across;
    }
    // The view's horizontal length, negative when it points back from the heading (past straight
    // up or down); with heading (0, 0, 1) and no sideways part this is z itself.
    float forward = std::sqrt(viewDirection.x * viewDirection.x + viewDirection.z * viewDirection.z);
    if (viewDirection.x * hx + viewDirection.z * hz < 0.0f) {
        forward = -forward;
    }
    Vec plane(0.0f, viewDirection.y, forward);
    plane.rotateX(angle);
    viewDirection.set(hx * plane.z, plane.y, hz * plane.z);
}

void Camera::move(const Vec& direction, Probe probe, bool bob) {
    step.assign(direction);
    step.scale(stepLength);
    candidate.assign(position);
    candidate.add(step);
    if (blocked(probe)) {
        return;
    }
    position.assign(candidate);
    followFloor();
    if (bob) {
        headBob();
    }
}

bool Camera::blocked(Probe probe) {
    Map* map = Map::instance();
    Zone* zone = map != nullptr ? map->findZone(currentZone) : nullptr;
    if (zone == nullptr) {
        return false;
    }
    const int kind = static_cast<int>(probe);
    const Vec origin;
    const Vec wallEnd = probeEnd(kind, wallDistance);
    const Vec portalEnd = probeEnd(kind, stepLength);
    const Vec triggerEnd = probeEnd(kind, triggerDistance);
    for (const auto& tile : zone->tiles) {
        if (tile->kind == TileKind::Wall) {
            if (tile->animationId != -1 && tile->intersectsSegment(origin, triggerEnd)) {
                if (AnimationManager* animations = AnimationManager::instance()) {
                    animations->trigger(tile->animationId);
                }
            }
            if (tile->intersectsSegment(origin, wallEnd)) {
                return true;
            }
        } else if (tile->kind == TileKind::Portal) {
            if (tile->intersectsSegment(origin, portalEnd)) {
                currentZone = tile->targetZone;
                return false;
            }
        }
    }
    return false;
}

void Camera::followFloor() {
    Map* map = Map::instance();
    if (map == nullptr) {
        return;
    }
    // Twice the eye height taken in 64 bits: any height the file gives doubles without overflow.
    const float reach = static_cast<float>(2 * static_cast<std::int64_t>(eyeHeight));
    const Vec start(0.0f, -bobOffset, 0.0f);
    const Vec end(0.0f, -bobOffset - reach, 0.0f);
    for (const auto& zone : map->zones) {
        for (const auto& tile : zone->tiles) {
            if (tile->zoneId != currentZone || tile->kind != TileKind::Floor) {
                continue;
            }
            if (!tile->intersectsSegment(start, end)) {
                continue;
            }
            Line probe;
            probe.set(start, end);
            float t = 0.0f;
            if (tile->intersect(probe, t)) {
                position.y += static_cast<float>(eyeHeight) - reach * t;
            }
            return;
        }
    }
}

void Camera::headBob() {
    position.y -= bobOffset;
    bobOffset = static_cast<float>(std::sin(static_cast<double>(static_cast<float>(bobCounter) * 0.314f)));
    position.y += bobOffset;
    bobCounter += 1;
    if (bobCounter > 20) {
        bobCounter = 0;
    }
}

void Camera::adjustTurnSpeed(float fps) {
    if (fps > 10.0f && fps < 100.0f) {
        turnSpeed = degToRad(2.0f) * (40.0f / fps);
    }
}

} // namespace quarnel
