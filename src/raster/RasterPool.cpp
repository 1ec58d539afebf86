#include "raster/RasterPool.h"

namespace quarnel {

RasterPool::RasterPool(int workers) : workerCount(workers < 1 ? 1 : workers) {
    threads.reserve(static_cast<std::size_t>(workerCount - 1));
    for (int i = 1; i < workerCount; ++i) {
        threads.emplace_back(&RasterPool::serve, this, i);
    }
}

RasterPool::~RasterPool() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void RasterPool::run(Job job, void* context) {
    if (threads.empty()) {
        job(context, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        currentJob = job;
        currentContext = context;
        pending = static_cast<int>(threads.size());
        ++generation;
    }
    wake.notify_all();
    job(context, 0);
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return pending == 0; });
}

void RasterPool::serve(int worker) {
    std::uint64_t seen = 0;
    for (;;) {
        Job job = nullptr;
        void* context = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this, seen] { return stopping || generation != seen; });
            if (stopping) {
                return;
            }
            seen = generation;
            job = currentJob;
            context = currentContext;
        }
        job(context, worker);
        std::lock_guard<std::mutex> lock(mutex);
        if (--pending == 0) {
            finished.notify_one();
        }
    }
}

} // namespace quarnel
