// The renderer's persistent worker threads: runs one job on the calling thread and on whichever
// workers join it before the caller's own call is done, and waits for those; nothing is allocated
// per run. Idle threads look for work a little while before they sleep.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace quarnel {

class RasterPool {
public:
    // The work of one run: work(worker) is called once on the calling thread (worker 0) and once on
    // each worker i that joins in time.
    class Job {
    public:
        virtual ~Job() = default;
        virtual void work(int worker) = 0;
    };

    // `workers` in all, the calling thread being worker 0 (so workers - 1 threads are started);
    // at least 1. When the system will not start that many threads, fewer: size() says how many.
    explicit RasterPool(int workers);
    // Stops and joins the threads.
    virtual ~RasterPool();
    RasterPool(const RasterPool&) = delete;
    RasterPool& operator=(const RasterPool&) = delete;

    int size() const { return workerCount; }
    // job.work(0) on the calling thread, and job.work(i) on each worker i that joins while that
    // call runs; returns when every call made has returned. A worker the system has not run in
    // time is not waited for, so a job takes its work from counters shared by all its calls
    // (WorkShares), never by worker index.
    void run(Job& job);
    // The frame's last run is over. When the last frame's next run came only after a long idle
    // time (frames paced by a tick), idle workers sleep at once until the next run; when frames
    // follow each other at once, they go on looking for work a little while, so the next frame
    // finds them awake.
    void rest();
    // Whether the last rest() sent the idle workers to sleep at once.
    bool restedAtOnce() const { return resting.load(std::memory_order_relaxed); }

private:
    void serve(int worker);
    // A worker's entry into the run of `generation`: false once that run is closed or over.
    bool join(std::uint64_t runGeneration);
    // The worker's call is done.
    void leave();

    int workerCount = 1;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;             // a new run or the stop
    std::condition_variable finished;         // the last worker inside a closed run is done
    std::atomic<std::uint64_t> generation{0}; // runs started so far; changed under the mutex
    // The current run: its generation's low 32 bits above the closed bit (set once the caller's
    // call is done) above the count of workers inside their call.
    std::atomic<std::uint64_t> entry{0};
    static constexpr std::uint64_t closedBit = std::uint64_t{1} << 31;
    static constexpr std::uint64_t insideMask = closedBit - 1;
    // The entry of a run just opened: nobody inside yet.
    static constexpr std::uint64_t openEntry(std::uint64_t runGeneration) {
        return (runGeneration & 0xFFFFFFFFu) << 32;
    }
    bool stopping = false;
    std::atomic<bool> resting{false}; // set by rest(), cleared by the next run
    // The calling thread's own record of its idle times (only it calls run and rest).
    std::chrono::steady_clock::time_point restedAt{};
    bool restPending = false;                                // rest() called, no run since
    std::chrono::steady_clock::duration lastIdle = std::chrono::hours(1); // rest() to the next run
    std::atomic<Job*> currentJob{nullptr}; // of the current run, stored before its generation
};

} // namespace quarnel
