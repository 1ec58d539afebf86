// One step of an animation program: wait, move by a fixed vector per firing until a distance is
// covered, or change an angle by a fixed amount per firing until a total is reached.
#pragma once

#include "animation/Trigger.h"
#include "geometry/Vec.h"

#include <cstdint>

namespace quarnel {

class AStep {
public:
    static constexpr std::int32_t waitPeriodMs = 5000;
    static constexpr std::int32_t movePeriodMs = 0;
    static constexpr std::int32_t turnPeriodMs = 1;

    // Wait step: ends on the first check more than 5000 ms after start.
    AStep();
    // Move step: adds (x, y, z) per firing while the summed length stays within maxDistance.
    AStep(float x, float y, float z, float maxDistance);
    // Turn step: adds turnStep per firing until the running total reaches turnTarget.
    AStep(float turnStep, float turnTarget);
    virtual ~AStep() = default;

    // Called by the owning animation to begin or restart a run of the step.
    void start();
    // Position channel: adds a move increment into displacement; false once the step has ended.
    bool updatePosition(Vec& displacement);
    // Angle channel: adds a turn increment into angle; false once the step has ended.
    bool updateAngle(float& angle);

    std::int32_t waitPeriod = -1; // ms; -1 unless a wait step
    std::int32_t movePeriod = -1; // ms; -1 unless a move step
    std::int32_t turnPeriod = -1; // ms; -1 unless a turn step
    Trigger waitTimer;
    Trigger moveTimer;
    Trigger turnTimer;
    std::uint8_t finished = 1; // 1 once ended, and before the first start
    std::uint8_t isWait = 0;
    std::uint8_t isMove = 0;
    std::uint8_t isTurn = 0;
    Vec direction;            // move: displacement per firing
    Vec moved;                // move: increments counted in this run
    float maxDistance = 0.0f; // move: ends once the length of moved exceeds this
    float turned = 0.0f;      // turn: running total in this run
    float turnStep = 0.0f;    // turn: added to the angle per firing
    float turnTarget = 0.0f;  // turn: total at which the step ends
};

} // namespace quarnel
