// Plays an input script into the facade on a virtual clock, for the headless mode and the web
// page's scripted runs: before each frame the clock moves on by tick-ms and that frame's events
// reach the facade through the same calls the window makes, so both give the same pictures.
#pragma once

#include "base/VirtualTimeSource.h"
#include "host/InputScript.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarnel {

class Canvas3D;

class ScriptPlayer {
public:
    // Tick count before the first frame; the first frame is rendered at startTick + tick-ms.
    static constexpr std::uint32_t startTick = 1000;

    // Installs the virtual clock as the engine's time source until the player is destroyed (then
    // the source installed before is back); make it before the level is loaded, as loading reads
    // the clock.
    ScriptPlayer(const InputScript& script, std::uint32_t tickMs);
    virtual ~ScriptPlayer();
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

    // Before each frame: moves the clock on by tick-ms and delivers the next frame's events.
    void beginFrame(Canvas3D& canvas);
    // The camera path of --bench without --input (and of the web page's benchmark), in the
    // input-script format.
    static const char* benchPath();
    // One event as the window delivers it (mouse movement only under mouse look).
    static void deliver(const InputScript::Event& event, Canvas3D& canvas);

    // The frame the last beginFrame prepared (0 before the first) and the clock's tick count.
    std::uint32_t frame() const { return current; }
    std::uint32_t tickCount() { return clock.tickCount(); }

private:
    std::vector<InputScript::Event> events; // sorted by frame
    std::uint32_t tickMs;
    VirtualTimeSource clock;
    TimeSource* previous = nullptr; // the source to put back
    std::size_t next = 0;           // first event not yet delivered
    std::uint32_t current = 0;
};

} // namespace quarnel
