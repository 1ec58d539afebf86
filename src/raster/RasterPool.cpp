#include "raster/RasterPool.h"

#include <new>
#include <system_error>

#include <chrono>

namespace quarnel {

namespace {

// How long a waiting thread keeps looking before it sleeps: long enough to span the gaps between
// a frame's passes and between frames drawn back to back (waking a sleeping thread costs tens of
// microseconds each pass), short enough that a paced window's idle workers soon sleep.
constexpr auto spinTime = std::chrono::microseconds(1000);

// Spins until done() or the spin time is up, or at once when `rest` is set (when given); true
// when done.
template <typename Done> bool spinFor(Done done, const std::atomic<bool>* rest = nullptr) {
    const auto until = std::chrono::steady_clock::now() + spinTime;
    for (int round = 0;; ++round) {
        if (done()) {
            return true;
        }
        if (rest != nullptr && rest->load(std::memory_order_acquire)) {
            return false;
        }
        if ((round & 63) == 63 && std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::yield();
    }
}

} // namespace

RasterPool::RasterPool(int workers) : workerCount(workers < 1 ? 1 : workers) {
    try {
        threads.reserve(static_cast<std::size_t>(workerCount - 1));
        for (int i = 1; i < workerCount; ++i) {
            threads.emplace_back(&RasterPool::serve, this, i);
        }
    } catch (const std::system_error&) {
        // The system starts no more threads (its limit on threads or on address space): the pool
        // runs with those it has. No worker reads the count, so it may shrink now.
    } catch (const std::bad_alloc&) {
    }
    workerCount = static_cast<int>(threads.size()) + 1;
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

void RasterPool::rest() {
    restedAt = std::chrono::steady_clock::now();
    restPending = true;
    if (lastIdle >= spinTime) {
        resting.store(true, std::memory_order_release);
    }
}

void RasterPool::run(Job& job) {
    if (restPending) {
        lastIdle = std::chrono::steady_clock::now() - restedAt;
        restPending = false;
    }
    resting.store(false, std::memory_order_relaxed);
    if (threads.empty()) {
        job.work(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        currentJob.store(&job, std::memory_order_relaxed);
        const std::uint64_t next = generation.load(std::memory_order_relaxed) + 1;
        entry.store(openEntry(next), std::memory_order_relaxed);
        generation.store(next, std::memory_order_release);
    }
    wake.notify_all();
    job.work(0);
    // From here no worker joins; those inside are waited for.
    const auto noneInside = [this] { return (entry.load(std::memory_order_acquire) & insideMask) == 0; };
    entry.fetch_or(closedBit, std::memory_order_acq_rel);
    if (spinFor(noneInside)) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, noneInside);
}

bool RasterPool::join(std::uint64_t runGeneration) {
    const std::uint64_t open = openEntry(runGeneration);
    std::uint64_t now = entry.load(std::memory_order_relaxed);
    while ((now & ~insideMask) == open) {
        if (entry.compare_exchange_weak(now, now + 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}

void RasterPool::leave() {
    const std::uint64_t before = entry.fetch_sub(1, std::memory_order_acq_rel);
    if ((before & insideMask) == 1 && (before & closedBit) != 0) {
        std::lock_guard<std::mutex> lock(mutex);
        finished.notify_one();
    }
}

void RasterPool::serve(int worker) {
    std::uint64_t seen = 0;
    for (;;) {
        if (!spinFor([this, seen] { return generation.load(std::memory_order_acquire) != seen; }, &resting)) {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this, seen] {
                return stopping || generation.load(std::memory_order_relaxed) != seen;
            });
            if (stopping) {
                return;
            }
        }
        // The run's job was stored before its generation.
        seen = generation.load(std::memory_order_acquire);
        Job* job = currentJob.load(std::memory_order_relaxed);
        // A job read for a newer run than `seen` is never called: that run's entry does not
        // match, and the next round takes it.
        if (join(seen)) {
            job->work(worker);
            leave();
        }
    }
}

} // namespace quarnel
