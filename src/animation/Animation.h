// One animation of tiles: a built-in program, chosen by the kind number of the level, that runs a
// position channel and three angle channels of steps side by side and links to partner animations.
#pragma once

#include "animation/AStep.h"
#include "geometry/Vec.h"
#include "io/LevelFormat.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quarnel {

class DataInputStream;

class Animation {
public:
    static constexpr int channelCount = 4; // position, angle x, angle y, angle z
    static constexpr int maxLinks = 10;
    static constexpr int recordInts = LevelFormat::animationRecordInts; // kind followed by seven reserved ints

    Animation() = default;
    virtual ~Animation() = default;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Reads one animation record: the kind, whose built-in program it builds, then the reserved ints.
    void load(DataInputStream& stream);
    // Runs the program from its first step in every channel; does nothing while it already runs.
    void start();
    // One frame of a running animation: every channel advances by one step update; the animation
    // stops when all its channels are done.
    void update();

    // Whether the built-in table knows the kind (others load without steps and links).
    static bool isKnownKind(std::int32_t kind);

    std::int32_t kind = -1; // also the id by which tiles and links name this animation
    std::uint8_t running = 0;
    std::array<std::uint8_t, channelCount> channelDone{1, 1, 1, 1}; // 1: channel has no step left to run
    std::array<std::vector<std::unique_ptr<AStep>>, channelCount> steps;
    std::array<std::int32_t, channelCount> stepIndex{-1, -1, -1, -1}; // -1: channel not begun this run
    std::uint8_t looping = 0;
    std::int32_t linkCount = 0; // used entries of links, at most maxLinks
    std::array<std::int32_t, maxLinks> links{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    Vec displacement;              // output of the position channel
    std::array<float, 3> angles{}; // outputs of the angle channels: radians about x, y, z
    Vec pivot;                     // centre of rotation of the animated tiles

private:
    void buildProgram();
    // Advances one channel; returns with channelDone set once its last step has ended.
    void updateChannel(int channel);
};

} // namespace quarnel
