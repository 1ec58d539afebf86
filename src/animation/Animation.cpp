// The built-in animation programs and the per-frame run of their four channels.
#include "animation/Animation.h"

#include "base/Logging.h"
#include "io/DataInputStream.h"
#include "io/GuardedReader.h"

#include <string>

namespace quarnel {

namespace {

constexpr GuardedReader reader("Animation::load");

// A door program: move out, wait, move back, in the position channel, and the doors it opens with.
struct DoorProgram {
    std::int32_t kind;
    Vec out;
    Vec back;
    float limit;
    std::int32_t linkCount;
    std::int32_t links[2];
};

// In each row back is the negative of out under the same limit, so a full run ends where it began.
// Partners name each other, so triggering one leaf of a door starts the others too. A -1 only
// fills an unused slot; linkCount keeps it from being copied.
constexpr DoorProgram doorPrograms[] = {
    {1, {-1, 0, 0}, {1, 0, 0}, 256.0f, 1, {2, -1}},   {2, {1, 0, 0}, {-1, 0, 0}, 256.0f, 1, {1, -1}},
    {3, {0, 0, 1}, {0, 0, -1}, 256.0f, 1, {4, -1}},   {4, {0, 0, -1}, {0, 0, 1}, 256.0f, 1, {3, -1}},
    {5, {0, 0, 1}, {0, 0, -1}, 256.0f, 1, {6, -1}},   {6, {0, 0, -1}, {0, 0, 1}, 256.0f, 1, {5, -1}},
    {7, {1, 0, 0}, {-1, 0, 0}, 256.0f, 1, {8, -1}},   {8, {-1, 0, 0}, {1, 0, 0}, 256.0f, 1, {7, -1}},
    {9, {1, 0, 0}, {-1, 0, 0}, 256.0f, 1, {10, -1}},  {10, {-1, 0, 0}, {1, 0, 0}, 256.0f, 1, {9, -1}},
    {11, {0, 0, -1}, {0, 0, 1}, 256.0f, 1, {12, -1}}, {12, {0, 0, 1}, {0, 0, -1}, 256.0f, 1, {11, -1}},
    {13, {0, 0, 1}, {0, 0, -1}, 192.0f, 2, {14, 15}}, {14, {0, 1, 0}, {0, -1, 0}, 128.0f, 2, {13, 15}},
    {15, {0, 0, -1}, {0, 0, 1}, 192.0f, 2, {13, 14}}, {16, {-1, 0, 0}, {1, 0, 0}, 256.0f, 1, {17, -1}},
    {17, {1, 0, 0}, {-1, 0, 0}, 256.0f, 1, {16, -1}}, {18, {-1, 0, 0}, {1, 0, 0}, 128.0f, 1, {19, -1}},
    {19, {1, 0, 0}, {-1, 0, 0}, 128.0f, 1, {18, -1}}, {20, {0, 0, 1}, {0, 0, -1}, 128.0f, 1, {21, -1}},
    {21, {0, 0, -1}, {0, 0, 1}, 128.0f, 1, {20, -1}},
};

constexpr std::int32_t tumblingKind = 30;

// Null is an ordinary answer here: the tumbling kind has no row in the table.
const DoorProgram* findDoorProgram(std::int32_t kind) {
    for (const DoorProgram& program : doorPrograms) {
        if (program.kind == kind) {
            return &program;
        }
    }
    return nullptr;
}

} // namespace

bool Animation::isKnownKind(std::int32_t kind) {
    return kind == tumblingKind || findDoorProgram(kind) != nullptr;
}

// Appends to the step lists without clearing them, so it must run once per animation. A door fills
// channel 0 only, and an unknown kind leaves all channels empty.
void Animation::buildProgram() {
    std::vector<std::unique_ptr<AStep>>& position = steps[0];
    if (const DoorProgram* door = findDoorProgram(kind)) {
        position.push_back(std::make_unique<AStep>(door->out.x, door->out.y, door->out.z, door->limit));
        position.push_back(std::make_unique<AStep>());
        position.push_back(std::make_unique<AStep>(door->back.x, door->back.y, door->back.z, door->limit));
        linkCount = door->linkCount;
        for (std::int32_t i = 0; i < door->linkCount; ++i) {
            links[i] = door->links[i];
        }
        return;
    }
    if (kind == tumblingKind) {
        // Each firing adds a length of about 1.732, so 295 increments fit within 512. The way back
        // moves 3.464 at a time and fits 147, or -294 per axis. The run therefore ends at 1 on
        // each axis, which the next start() clears.
        position.push_back(std::make_unique<AStep>(1.0f, 1.0f, 1.0f, 512.0f));
        position.push_back(std::make_unique<AStep>());
        position.push_back(std::make_unique<AStep>(-2.0f, -2.0f, -2.0f, 512.0f));
        for (int channel = 1; channel < channelCount; ++channel) {
            // 352 increments are applied, about 5.98 radians, because number 353 would pass 6. The
            // second step then turns back by the same number.
            steps[channel].push_back(std::make_unique<AStep>(0.017f, 6.0f));
            steps[channel].push_back(std::make_unique<AStep>(-0.017f, -6.0f));
        }
        looping = 1;
        pivot.set(0.0f, 0.0f, -1536.0f);
    }
}

void Animation::load(DataInputStream& stream) {
    reader.run([&] {
        kind = stream.readInt();
        if (!isKnownKind(kind)) {
            reader.problem(stream, "unknown animation kind " + std::to_string(kind) +
                                       "; it gets no steps and never moves its tiles");
        }
        buildProgram();
        // The reserved ints are consumed for unknown kinds too, so that the next record begins at
        // its own kind.
        for (int i = 1; i < recordInts; ++i) {
            stream.readInt();
        }
    });
}

void Animation::start() {
    // A trigger during a run is ignored; otherwise a half-open door would jump back to its closed
    // place.
    if (running == 1) {
        return;
    }
    running = 1;
    channelDone.fill(0);
    displacement.setZero();
    angles.fill(0.0f);
    // The -1 leaves starting the first step to updateChannel, so its timer is armed at the first
    // update and not at the trigger.
    stepIndex.fill(-1);
}

void Animation::updateChannel(int channel) {
    std::vector<std::unique_ptr<AStep>>& program = steps[channel];
    // An empty channel counts as done at once, so a door's three angle channels do not hold up the
    // end of its run.
    if (program.empty()) {
        channelDone[channel] = 1;
    }
    if (channelDone[channel] != 0) {
        return;
    }
    if (stepIndex[channel] == -1) {
        if (channel == 0) {
            displacement.setZero();
        } else {
            angles[channel - 1] = 0.0f;
        }
        stepIndex[channel] = 0;
        program[0]->start();
    }
    AStep& step = *program[static_cast<std::size_t>(stepIndex[channel])];
    bool goesOn = channel == 0 ? step.updatePosition(displacement) : step.updateAngle(angles[channel - 1]);
    if (goesOn) {
        return;
    }
    // The next step is started in the same call, which arms its timer now, but it is first polled
    // on the next update.
    ++stepIndex[channel];
    if (static_cast<std::size_t>(stepIndex[channel]) < program.size()) {
        program[static_cast<std::size_t>(stepIndex[channel])]->start();
    } else {
        channelDone[channel] = 1;
    }
}

void Animation::update() {
    if (running == 0) {
        return;
    }
    for (int channel = 0; channel < channelCount; ++channel) {
        updateChannel(channel);
    }
    bool allDone = true;
    for (std::uint8_t done : channelDone) {
        allDone = allDone && done == 1;
    }
    // The run lasts as long as its slowest channel; channels that end earlier keep their last
    // output until then.
    if (allDone) {
        running = 0;
    }
    // A looping animation restarts within the same update, so its outputs are already back at zero
    // when the call returns.
    if (looping == 1 && running == 0) {
        start();
    }
}

} // namespace quarnel
