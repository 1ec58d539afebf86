// Builds a level on a thread of its own, so that the window keeps drawing and answering its
// events and signals while a watched source compiles. The builder belongs to the build from
// start() until take() or stop(); nothing else may touch it in between.
#pragma once

#include "host/LevelBuilder.h"

#include <atomic>
#include <thread>

namespace quarnel {

class BackgroundBuild {
public:
    BackgroundBuild() = default;
    // Stops a build that is still running.
    virtual ~BackgroundBuild();
    BackgroundBuild(const BackgroundBuild&) = delete;
    BackgroundBuild& operator=(const BackgroundBuild&) = delete;

    // Starts builder.build() on the build's thread; requires that no build is running.
    void start(LevelBuilder& builder);
    // A build has been started and not yet taken or stopped.
    bool running() const { return worker.joinable(); }
    // The running build has ended; take() then returns at once.
    bool finished() const { return done.load(); }
    // Waits for the build to end and gives back what build() returned.
    bool take();
    // Asks a running build to stop at its next step and waits for it (a compile paints at most a
    // row of a picture more); its result is thrown away.
    void stop();

private:
    std::thread worker;
    std::atomic<bool> stopping{false};
    std::atomic<bool> done{false};
    bool built = false; // what the last build returned; written by the worker before done
};

} // namespace quarnel
