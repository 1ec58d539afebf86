// The bake's thread spread: every job runs once, and the progress the calling thread tells ends at
// the whole count however the jobs fell between the threads.
#include "lighting/BakeThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace quarnel {
namespace {

struct NoScratch {
    explicit NoScratch(std::size_t) {}
};

// Waits (bounded, so a broken spread fails instead of hanging) until flag is set.
void waitFor(const std::atomic<bool>& flag) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag.load() && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
}

TEST(BakeThreadsTest, ProgressEndsAtTheWholeCountWhenAnotherThreadFinishesLast) {
    // The calling thread finishes its one job and reports while the helper still works on the
    // other; the helper's job ends after that report, so only a report after the join tells it.
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> helperStarted{false};
    std::atomic<bool> callerReported{false};
    std::vector<std::size_t> updates;
    std::vector<std::atomic<int>> runs(2);
    BakeThreads::run<NoScratch>(
        2, 2, 0,
        [&](std::size_t done) {
            updates.push_back(done);
            callerReported = true;
        },
        [&](NoScratch&, std::size_t i) {
            ++runs[i];
            if (std::this_thread::get_id() == caller) {
                waitFor(helperStarted);
            } else {
                helperStarted = true;
                waitFor(callerReported);
            }
        });
    EXPECT_EQ(runs[0].load(), 1);
    EXPECT_EQ(runs[1].load(), 1);
    EXPECT_EQ(updates, (std::vector<std::size_t>{1, 2}));
}

TEST(BakeThreadsTest, EveryJobRunsOnceAndProgressRisesToTheCount) {
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        std::vector<std::atomic<int>> runs(100);
        std::vector<std::size_t> updates;
        BakeThreads::run<NoScratch>(
            runs.size(), threads, 0, [&](std::size_t done) { updates.push_back(done); },
            [&](NoScratch&, std::size_t i) { ++runs[i]; });
        for (const std::atomic<int>& r : runs) {
            EXPECT_EQ(r.load(), 1);
        }
        ASSERT_FALSE(updates.empty());
        EXPECT_TRUE(std::is_sorted(updates.begin(), updates.end()));
        EXPECT_EQ(std::adjacent_find(updates.begin(), updates.end()), updates.end());
        EXPECT_EQ(updates.back(), runs.size());
    }
}

} // namespace
} // namespace quarnel
