// The bake's jobs spread over threads: each thread takes the next job until none is left, so the
// result depends on the jobs alone, never on how many threads ran them or in which order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace quarnel {

class BakeThreads {
public:
    // Runs work(scratch, i) for i = 0 .. count - 1 on up to threads threads, the calling one among
    // them, each with a Scratch of its own made from maxTiles. The calling thread calls
    // progress(done) after each of its jobs with the jobs finished so far on all threads, and once
    // more at the end if the others finished jobs after its last report (it may run none at all
    // when the others are quicker). A thread that cannot be started leaves its jobs to the others.
    template <class Scratch, class Work>
    static void run(std::size_t count, int threads, std::size_t maxTiles,
                    const std::function<void(std::size_t)>& progress, Work work) {
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
        std::size_t reported = 0; // the last count the calling thread told progress
        auto loop = [&](bool reporting) {
            Scratch scratch(maxTiles);
            for (;;) {
                const std::size_t i = next.fetch_add(1);
                if (i >= count) {
                    break;
                }
                work(scratch, i);
                const std::size_t finished = done.fetch_add(1) + 1;
                if (reporting && progress) {
                    progress(finished);
                    reported = finished;
                }
            }
        };

        const std::size_t helperCount =
            std::min(static_cast<std::size_t>(threads > 1 ? threads - 1 : 0), count > 0 ? count - 1 : 0);
        std::vector<std::thread> helpers;
        helpers.reserve(helperCount);
        for (std::size_t t = 0; t < helperCount; ++t) {
            try {
                helpers.emplace_back(loop, false);
            } catch (const std::system_error&) {
                break; // fewer threads: the ones running take the remaining jobs
            }
        }
        loop(true);
        for (std::thread& helper : helpers) {
            helper.join();
        }
        if (progress && done.load() > reported) {
            progress(done.load());
        }
    }
};

} // namespace quarnel
