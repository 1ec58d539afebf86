// The worker pool and the shares its jobs take their work from: whoever joins a run, every item
// is done exactly once and the run waits for every call that joined.
#include "raster/RasterPool.h"
#include "raster/Renderer.h"
#include "raster/WorkShares.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace quarnel {
namespace {

// A job that takes items from shares, one per worker, and counts who did what.
class CountingJob final : public RasterPool::Job {
public:
    static constexpr int items = 2000;
    explicit CountingJob(int workers) : doneBy(items) { shares.start(items, workers); }

    void work(int worker) override {
        inside.fetch_add(1);
        if (callsOf[worker].fetch_add(1) != 0) {
            twice = true;
        }
        WorkShares::Cursor cursor(worker);
        for (int item = 0; shares.next(cursor, item);) {
            doneBy[static_cast<std::size_t>(item)].fetch_add(1);
        }
        // A late finisher: the run must still wait for it.
        std::this_thread::sleep_for(std::chrono::microseconds(worker == 0 ? 0 : 300));
        inside.fetch_sub(1);
    }

    WorkShares shares;
    std::vector<std::atomic<int>> doneBy; // per item: how many times it was done
    std::atomic<int> inside{0};           // calls not returned yet
    std::atomic<int> callsOf[64] = {};
    std::atomic<bool> twice{false};
};

// The pool's contract: the caller's call always runs, a worker joins at most once a run, the run
// returns only after every call that joined has returned, and work taken from shares is all done
// exactly once, however many workers joined in time.
TEST(RasterPool, EachRunDoesAllSharedWorkAndWaitsForEveryCallThatJoined) {
    for (int workers : {1, 2, 3, Renderer::coreCount()}) {
        SCOPED_TRACE(workers);
        ASSERT_LE(workers, 64);
        RasterPool pool(workers);
        for (int run = 0; run < 50; ++run) {
            CountingJob job(workers);
            pool.run(job);
            EXPECT_EQ(job.inside.load(), 0);
            EXPECT_EQ(job.callsOf[0].load(), 1);
            EXPECT_FALSE(job.twice.load());
            for (int item = 0; item < CountingJob::items; ++item) {
                ASSERT_EQ(job.doneBy[static_cast<std::size_t>(item)].load(), 1) << "item " << item;
            }
        }
    }
}

// One worker alone walks its own share first, then the next ones in turn, each in item order;
// a second start hands everything out again.
TEST(RasterPool, IdleWorkersSleepAtOnceOnlyWhenFramesComeAfterALongIdleTime) {
    RasterPool pool(3);
    CountingJob first(pool.size());
    pool.run(first);
    pool.rest();
    EXPECT_TRUE(pool.restedAtOnce()); // no frame before it: nothing says frames follow at once
    // Frames drawn back to back: the workers stay awake for the next one.
    CountingJob second(pool.size());
    pool.run(second);
    pool.rest();
    EXPECT_FALSE(pool.restedAtOnce());
    // A frame after a tick's worth of idle time: they sleep at once after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    CountingJob third(pool.size());
    pool.run(third);
    pool.rest();
    EXPECT_TRUE(pool.restedAtOnce());
    for (const CountingJob* job : {&first, &second, &third}) {
        for (const std::atomic<int>& done : job->doneBy) {
            EXPECT_EQ(done.load(), 1);
        }
    }
}

TEST(WorkShares, AWorkerTakesItsOwnShareFirstThenTheOthersInTurn) {
    struct Case {
        int total, shares, worker;
        std::vector<int> order;
    };
    const Case cases[] = {
        {7, 3, 0, {0, 1, 2, 3, 4, 5, 6}},
        {7, 3, 1, {2, 3, 4, 5, 6, 0, 1}}, // shares 0 .. 1, 2 .. 3, 4 .. 6
        {7, 3, 2, {4, 5, 6, 0, 1, 2, 3}},
        {2, 4, 3, {1, 0}}, // shares 0 and 2 are empty
        {0, 2, 1, {}},
        {5, 1, 0, {0, 1, 2, 3, 4}},
    };
    WorkShares shares;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.total << " items, " << k.shares << " shares, worker " << k.worker);
        for (int round = 0; round < 2; ++round) {
            shares.start(k.total, k.shares);
            WorkShares::Cursor cursor(k.worker);
            std::vector<int> taken;
            for (int item = 0; shares.next(cursor, item);) {
                taken.push_back(item);
            }
            EXPECT_EQ(taken, k.order);
            EXPECT_FALSE(shares.next(cursor, taken.emplace_back())); // stays empty
        }
    }
}

} // namespace
} // namespace quarnel
