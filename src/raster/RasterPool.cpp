#include "raster/RasterPool.h"

#include <chrono>

namespace quarnel {

namespace {

// How long a waiting thread keeps looking before it sleeps: long enough to span the gaps between
// a frame's passes and between frames drawn back to back (waking a sleeping thread costs tens of
// microseconds each pass), short enough that a paced window's idle workers soon sleep.
constexpr auto spinTime = std::chrono::microseconds(1000);

// Spins until done() or the spin time is up; true when done.
template <typename Done>
bool spinFor(Done done) {
    const auto until = std::chrono::steady_clock::now() + spinTime;
    for (int round = 0;; ++round) {
        if (done()) {
            return true;
        }
        if ((round & 63) == 63 && std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::yield();
    }
}

} // namespace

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
        pending.store(static_cast<int>(threads.size()), std::memory_order_relaxed);
        generation.fetch_add(1, std::memory_order_release);
    }
    wake.notify_all();
    job(context, 0);
    if (spinFor([this] { return pending.load(std::memory_order_acquire) == 0; })) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return pending.load(std::memory_order_acquire) == 0; });
}

void RasterPool::serve(int worker) {
    std::uint64_t seen = 0;
    for (;;) {
        spinFor([this, seen] { return generation.load(std::memory_order_acquire) != seen; });
        Job job = nullptr;
        void* context = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this, seen] { return stopping || generation.load(std::memory_order_relaxed) != seen; });
            if (stopping) {
                return;
            }
            seen = generation.load(std::memory_order_relaxed);
            job = currentJob;
            context = currentContext;
        }
        job(context, worker);
        if (pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(mutex);
            finished.notify_one();
        }
    }
}

} // namespace quarnel
