// The virtual clock of a scripted run and the delivery of its events.
#include "host/ScriptPlayer.h"

#include "base/Clock.h"
#include "engine/Canvas3D.h"

namespace quarnel {

namespace {

// A walk and look around of 600 frames: forward, a half turn, forward again, strafing, pitching
// up and down, climbing and a mouse-look sweep.
constexpr const char* benchScript = R"(# the built-in benchmark path
1 W down
121 W up
121 D down
211 D up
211 W down
331 W up
331 Left down
391 Left up
391 Right down
451 Right up
451 Up down
481 Up up
481 Down down
511 Down up
511 PageUp down
531 PageUp up
531 PageDown down
551 PageDown up
551 click
552 mouse 40 0
560 mouse 40 10
570 mouse -40 -10
580 mouse 0 0
590 click
600 end
)";

} // namespace

const char* ScriptPlayer::benchPath() {
    return benchScript;
}

ScriptPlayer::ScriptPlayer(const InputScript& script, std::uint32_t tickMs)
    : events(script.events()), tickMs(tickMs), clock(startTick) {
    // Every counter reading moves on by one tick: the overlay's frame timer, which reads it at a
    // frame's start and end, measures tick-ms per frame, so it shows 1000 / tick-ms frames per second.
    clock.setReadStep(std::uint64_t(tickMs) * (VirtualTimeSource::countsPerSecond / 1000));
    previous = Clock::source();
    Clock::setSource(&clock);
}

ScriptPlayer::~ScriptPlayer() {
    Clock::setSource(previous);
}

void ScriptPlayer::beginFrame(Canvas3D& canvas) {
    ++current;
    clock.advanceMs(tickMs);
    for (; next < events.size() && events[next].frame <= current; ++next) {
        deliver(events[next], canvas);
    }
}

void ScriptPlayer::deliver(const InputScript::Event& event, Canvas3D& canvas) {
    switch (event.type) {
    case InputScript::Type::Key:
        canvas.keyEvent(event.virtualKey, event.pressed);
        break;
    case InputScript::Type::Mouse:
        // As in the window: movement reaches the engine only under mouse look.
        if (canvas.isMouseLook()) {
            canvas.mouseMove(event.dx, event.dy);
        }
        break;
    case InputScript::Type::Click:
        canvas.setMouseLook(!canvas.isMouseLook());
        break;
    }
}

} // namespace quarnel
