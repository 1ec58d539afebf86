/*
 * Runs one step of a channel. start() clears the run's totals and arms the one timer that belongs
 * to the step's type; after that updatePosition or updateAngle is polled until it returns false.
 * The timer decides when an increment counts, and the totals in moved and turned decide when the
 * run ends.
 */
#include "animation/AStep.h"

namespace quarnel {

// The member initialisers are the common reset every constructor starts from.
AStep::AStep() {
    isWait = 1;
    waitPeriod = waitPeriodMs;
}

AStep::AStep(float x, float y, float z, float limit) {
    isMove = 1;
    direction.set(x, y, z);
    movePeriod = movePeriodMs;
    maxDistance = limit;
}

AStep::AStep(float step, float target) {
    turnStep = step;
    isTurn = 1;
    turnPeriod = turnPeriodMs;
    turnTarget = target;
}

void AStep::start() {
    finished = 0;
    moved.setZero();
    turned = 0.0f;
    if (isWait) {
        waitTimer.start(static_cast<std::uint32_t>(waitPeriod));
    } else if (isMove) {
        moveTimer.start(static_cast<std::uint32_t>(movePeriod));
    } else if (isTurn) {
        turnTimer.start(static_cast<std::uint32_t>(turnPeriod));
    }
}

bool AStep::updatePosition(Vec& displacement) {
    if (finished) {
        return false;
    }
    if (isWait) {
        if (waitTimer.check()) {
            finished = 1;
            return false;
        }
        return true;
    }
    // With a period of 0 the timer needs a changed tick count to fire, so at most one increment is
    // added per millisecond.
    if (isMove && moveTimer.check()) {
        moved.add(direction);
        // With direction (1, 0, 0) and limit 256, increment 256 is still applied and number 257
        // ends the step.
        if (moved.length() > maxDistance) {
            finished = 1; // the increment that went past the limit is not applied
            return false;
        }
        displacement.add(direction);
    }
    return !finished;
}

bool AStep::updateAngle(float& angle) {
    if (finished) {
        return false;
    }
    if (isWait) {
        if (waitTimer.check()) {
            finished = 1;
        }
        return !finished;
    }
    if (isTurn && turnTimer.check()) {
        turned = turned + turnStep;
        // A negative step counts down, so its total must fall to the target.
        const bool reached = turnStep > 0.0f ? turned >= turnTarget : turned <= turnTarget;
        if (reached) {
            finished = 1; // the increment that reached the target is not applied
        } else {
            angle = angle + turnStep;
        }
    }
    return !finished;
}

} // namespace quarnel
