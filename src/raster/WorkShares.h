// Hands out the items of one pool run (blocks of triangles, runs of rows, bands) to whichever
// workers come: the items are cut into one share of neighbours per worker, and a worker takes from
// its own share first, the same items frame after frame so that they stay in its cache, then
// helps with the others'. Items go by counters, never by worker index, so a worker that joins
// late or not at all leaves nothing undone.
#pragma once

#include <atomic>
#include <memory>

namespace quarnel {

class WorkShares {
public:
    // Where one worker is in its walk over the shares: its own first, then each next one in turn.
    struct Cursor {
        explicit Cursor(int worker) : worker(worker) {}
        int worker;
        int turn = 0; // shares after the worker's own that it has emptied
    };

    // Before the run: items 0 .. total - 1 cut into `shares` shares (at least 1), share s from
    // item total * s / shares on. Keeps its counters while the number of shares stays.
    void start(int total, int shares);
    // The next item for the cursor's worker into `item`; false once every share is empty.
    // Every item is handed out exactly once per start, to whoever asks first.
    bool next(Cursor& cursor, int& item);

private:
    struct alignas(64) Counter { // each on its own cache line
        std::atomic<int> value{0};
    };
    std::unique_ptr<Counter[]> counters; // per share: its next item
    int shareCount = 0;                  // entries of counters
    int total = 0;
};

} // namespace quarnel
