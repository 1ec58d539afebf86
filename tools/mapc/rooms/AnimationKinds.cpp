/*
 * Learns what a built-in animation kind does by letting the engine's own Animation class load a
 * record of that kind and reading the result. The kind is written into a byte buffer, loaded
 * through a DataInputStream, and the loaded links, steps and pivot are condensed into a Kind.
 * Nothing is kept between calls, so asking twice loads twice.
 */
#include "mapc/rooms/AnimationKinds.h"

#include "animation/Animation.h"
#include "io/DataInputStream.h"

namespace quarnel::mapc {

AnimationKinds::Kind AnimationKinds::describe(std::int32_t kind) {
    Kind out;
    if (!Animation::isKnownKind(kind)) {
        // The defaults stand for an unknown kind: not known, no links, no displacement.
        return out;
    }
    // One animation record: the kind, then seven reserved ints.
    std::uint8_t record[Animation::recordInts * 4] = {};
    const std::uint32_t bits = static_cast<std::uint32_t>(kind);
    // Most significant byte first: kind 258 becomes 0, 0, 1, 2.
    record[0] = static_cast<std::uint8_t>(bits >> 24);
    record[1] = static_cast<std::uint8_t>(bits >> 16);
    record[2] = static_cast<std::uint8_t>(bits >> 8);
    record[3] = static_cast<std::uint8_t>(bits);
    DataInputStream stream(record, sizeof record);
    Animation animation;
    animation.load(stream);

    out.known = true;
    out.looping = animation.looping != 0;
    out.pivot = {animation.pivot.x, animation.pivot.y, animation.pivot.z};
    for (std::int32_t i = 0; i < animation.linkCount && i < Animation::maxLinks; ++i) {
        out.links.push_back(animation.links[static_cast<std::size_t>(i)]);
    }
    // Channel 0 holds the move steps read below, so the search for turns starts at 1.
    for (int channel = 1; channel < Animation::channelCount; ++channel) {
        out.turns = out.turns || !animation.steps[static_cast<std::size_t>(channel)].empty();
    }
    // The first move step, run increment by increment the way the engine adds them up.
    const auto& position = animation.steps[0];
    if (!position.empty() && position[0]->isMove) {
        const AStep& step = *position[0];
        Vec moved;
        Vec displacement;
        // The increment that passes maxDistance is not counted: with increments of 30 and a limit
        // of 100, moved reaches 120 and the displacement stays 90. The guard ends a step whose
        // direction is zero.
        for (int guard = 0; guard < 100000; ++guard) {
            moved.add(step.direction);
            if (moved.length() > step.maxDistance) {
                break;
            }
            displacement.add(step.direction);
        }
        out.open = {displacement.x, displacement.y, displacement.z};
    }
    return out;
}

} // namespace quarnel::mapc
