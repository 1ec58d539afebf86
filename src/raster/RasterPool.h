// The renderer's persistent worker threads: runs one job on every worker at once and waits for
// all of them; nothing is allocated per run. Idle threads look for work a little while before
// they sleep.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace quarnel {

class RasterPool {
public:
    // The job of a run: called once with each worker index 0 .. size() - 1.
    using Job = void (*)(void* context, int worker);

    // The renderer, when its thread count changes: `workers` in all, the calling thread being
    // worker 0 (so workers - 1 threads are started); at least 1.
    explicit RasterPool(int workers);
    // Stops and joins the threads.
    virtual ~RasterPool();
    RasterPool(const RasterPool&) = delete;
    RasterPool& operator=(const RasterPool&) = delete;

    int size() const { return workerCount; }
    // The renderer's passes: job(context, i) for every worker i, worker 0 on the calling thread;
    // returns when every call has returned.
    void run(Job job, void* context);

private:
    void serve(int worker);

    int workerCount = 1;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;     // a new run or the stop
    std::condition_variable finished; // the last worker of a run is done
    std::atomic<std::uint64_t> generation{0}; // runs started so far; changed under the mutex
    std::atomic<int> pending{0};              // threads still working on the current run
    bool stopping = false;
    Job currentJob = nullptr;
    void* currentContext = nullptr;
};

} // namespace quarnel
