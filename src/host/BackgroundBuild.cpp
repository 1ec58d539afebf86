/*
 * Runs one level build at a time on a worker thread, and take() joins that thread before it reads
 * the plain result.
 */
#include "host/BackgroundBuild.h"

namespace quarnel {

BackgroundBuild::~BackgroundBuild() {
    stop();
}

void BackgroundBuild::start(LevelBuilder& builder) {
    // Cleared before the thread starts, because an earlier stop() leaves it set.
    stopping = false;
    done = false;
    worker = std::thread([this, &builder] {
        built = builder.build(&stopping);
        done = true;
    });
}

bool BackgroundBuild::take() {
    if (worker.joinable()) {
        worker.join();
    }
    return built;
}

void BackgroundBuild::stop() {
    stopping = true;
    if (worker.joinable()) {
        worker.join();
    }
}

} // namespace quarnel
