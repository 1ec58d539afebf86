#include "engine/Camera.h"

#include "animation/AnimationManager.h"
#include "base/Logging.h"
#include "base/PortableMath.h"
#include "geometry/Line.h"
#include "io/DataInputStream.h"
#include "io/GuardedReader.h"
#include "world/Map.h"

#include <cmath>

namespace quarnel {

namespace {

constexpr GuardedReader reader("Camera::load");

// End point of a probe of the given length along the probe kind's axis of the level view (the
// heading +z, across it +x), tilted into the view space the tiles are in.
Vec probeEnd(int kind, float length, const Matrix& viewTilt) {
    Vec end;
    switch (kind) {
    case 0:
        end.set(0.0f, 0.0f, length);
        break;
    case 1:
        end.set(0.0f, 0.0f, -length);
        break;
    case 2:
        end.set(length, 0.0f, 0.0f);
        break;
    default:
        end.set(-length, 0.0f, 0.0f);
        break;
    }
    viewTilt.transform(end);
    return end;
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

void Camera::update(const Matrix& viewTilt) {
    if (walkState == Forward) {
        move(heading, Probe::Forward, true, viewTilt);
    } else if (walkState == Backward) {
        Vec back(heading);
        back.negate();
        move(back, Probe::Backward, false, viewTilt);
    }
    if (strafeState == Right) {
        move(Vec(heading.z, heading.y, -heading.x), Probe::Right, false, viewTilt);
    } else if (strafeState == Left) {
        move(Vec(-heading.z, heading.y, heading.x), Probe::Left, false, viewTilt);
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

void Camera::look(float turnAngle, float tiltAngle) {
    turn(turnAngle);
    tilt(tiltAngle);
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
    // The angle below the level after the tilt (rotateX turns +z towards -y); past maxPitch either
    // way the view stops at maxPitch, keeping its length.
    const double limit = static_cast<double>(degToRad(maxPitchDegrees));
    const double below =
        PortableMath::atan2(-static_cast<double>(plane.y), static_cast<double>(plane.z)) + static_cast<double>(angle);
    if (below > limit || below < -limit) {
        const double length =
            std::sqrt(static_cast<double>(plane.y) * plane.y + static_cast<double>(plane.z) * plane.z);
        const double stop = below > 0.0 ? limit : -limit;
        plane.set(0.0f, static_cast<float>(-PortableMath::sin(stop) * length),
                  static_cast<float>(PortableMath::cos(stop) * length));
    } else {
        plane.rotateX(angle);
    }
    viewDirection.set(hx * plane.z, plane.y, hz * plane.z);
}

void Camera::move(const Vec& direction, Probe probe, bool bob, const Matrix& viewTilt) {
    step.assign(direction);
    step.scale(stepLength);
    candidate.assign(position);
    candidate.add(step);
    if (blocked(probe, viewTilt)) {
        return;
    }
    position.assign(candidate);
    followFloor(viewTilt);
    if (bob) {
        headBob();
    }
}

bool Camera::blocked(Probe probe, const Matrix& viewTilt) {
    Map* map = Map::instance();
    Zone* zone = map != nullptr ? map->findZone(currentZone) : nullptr;
    if (zone == nullptr) {
        return false;
    }
    const int kind = static_cast<int>(probe);
    const Vec origin;
    const Vec wallEnd = probeEnd(kind, wallDistance, viewTilt);
    const Vec portalEnd = probeEnd(kind, stepLength, viewTilt);
    const Vec triggerEnd = probeEnd(kind, triggerDistance, viewTilt);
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

void Camera::followFloor(const Matrix& viewTilt) {
    Map* map = Map::instance();
    if (map == nullptr) {
        return;
    }
    // Twice the eye height taken in 64 bits: any height the file gives doubles without overflow.
    const float reach = static_cast<float>(2 * static_cast<std::int64_t>(eyeHeight));
    // Straight down in the world from the un-bobbed eye: tilted into view space with the view.
    Vec start(0.0f, -bobOffset, 0.0f);
    Vec end(0.0f, -bobOffset - reach, 0.0f);
    viewTilt.transform(start);
    viewTilt.transform(end);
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
    bobOffset = static_cast<float>(PortableMath::sin(static_cast<double>(static_cast<float>(bobCounter) * 0.314f)));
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
