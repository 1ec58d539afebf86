// The viewer: position, walking heading, view direction and current zone. Key handling only sets
// the movement states; once per frame update() turns them into motion, tested against the walls
// of the current zone in the view space of the last rendered frame. The probes run level in the
// walking direction and the floor probe straight down, however the view is tilted.
#pragma once

#include "base/SingleInstance.h"
#include "geometry/Matrix.h"
#include "geometry/Vec.h"

#include <cstdint>

namespace quarnel {

class DataInputStream;

class Camera : public SingleInstance<Camera> {
public:
    // Movement state values; the five state fields share one numbering.
    enum State : std::int32_t {
        Idle = 0,
        Forward = 1,
        Backward = 2,
        Left = 3,
        Right = 4,
        Up = 5,
        Down = 6,
        TurnLeft = 7,
        TurnRight = 8,
        PitchPlus = 9,
        PitchMinus = 10
    };

    virtual ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // The map loader: reads the 80-byte camera section. Catches and logs every read failure; each
    // vector is stored only once all three of its components were read.
    void load(DataInputStream& stream);
    // The frame driver, first thing in a frame: applies walk, strafe, climb, turn and pitch once.
    // Turning carries the view direction along, and pitching tilts it about the axis across the
    // heading, so the tilt keys work at any heading and a turn keeps the tilt. `viewTilt` is the
    // tilt of the view the tiles were last placed in (the pitch rotation after the heading's
    // turn); the probes are tilted by it, so that they run level in the world.
    void update(const Matrix& viewTilt = Matrix());
    // Mouse look: turns the heading (and the view with it) and tilts the view by the angles, from
    // wherever they point now, as the turn and tilt keys do.
    void look(float turnAngle, float tiltAngle);
    // The frame driver, last thing in a frame: turning speed follows the measured frame rate.
    void adjustTurnSpeed(float fps);

    Vec position;                        // eye, world units, y up
    Vec heading{-1.0f, 0.0f, 0.0f};      // walking direction; its x-z angle is the view's yaw
    Vec viewDirection{0.0f, 0.0f, 1.0f}; // its y component gives the view's pitch
    float turnSpeed = degToRad(2.0f);    // radians per frame
    float pitchSpeed = degToRad(1.0f);   // radians per frame
    std::int32_t walkState = Idle;       // Idle, Forward or Backward
    std::int32_t climbState = Idle;      // Idle, Up or Down
    std::int32_t strafeState = Idle;     // Idle, Left or Right
    std::int32_t turnState = Idle;       // Idle, TurnLeft or TurnRight
    std::int32_t pitchState = Idle;      // Idle, PitchPlus or PitchMinus
    Vec candidate;                       // where the current walk or strafe step would end
    Vec step;                            // displacement of the current walk or strafe step
    float wallDistance = 30.0f;          // wall probe length
    float triggerDistance = 200.0f;      // door-trigger probe length
    float stepLength = 20.0f;            // per-frame move; also the portal probe length
    // The steepest the view may look up or down, short of straight up or down, so that it never
    // turns over.
    static constexpr float maxPitchDegrees = 80.0f;
    std::int32_t currentZone = 2;        // zone id the camera is in
    std::int32_t eyeHeight = 0;          // eye above the floor, world units
    std::int32_t bobCounter = 0;         // head-bob phase, 0..20
    float bobOffset = 0.0f;              // bob currently added to position.y

private:
    friend class SingleInstance<Camera>;
    Camera();

    enum class Probe { Forward, Backward, Right, Left };

    // Turns the heading about y and the view direction with it.
    void turn(float angle);
    // Tilts the view direction up or down by the angle (positive looks down), whatever the heading;
    // the result lies in the heading's vertical plane, at most maxPitch from the level.
    void tilt(float angle);
    void move(const Vec& direction, Probe probe, bool bob, const Matrix& viewTilt);
    bool blocked(Probe probe, const Matrix& viewTilt);
    void followFloor(const Matrix& viewTilt);
    void headBob();
};

} // namespace quarnel
