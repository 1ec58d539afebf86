/*
 * Deals out item numbers from one atomic counter per share: start sets each counter to its share's
 * first item and has to finish before workers call next.
 */
#include "raster/WorkShares.h"

#include <cstddef>

namespace quarnel {

void WorkShares::start(int items, int shares) {
    if (shares < 1) {
        shares = 1;
    }
    if (shares != shareCount) {
        counters = std::make_unique<Counter[]>(static_cast<std::size_t>(shares));
        shareCount = shares;
    }
    total = items;
    for (int share = 0; share < shareCount; ++share) {
        counters[share].value.store(total * share / shareCount, std::memory_order_relaxed);
    }
}

bool WorkShares::next(Cursor& cursor, int& item) {
    for (; cursor.turn < shareCount; ++cursor.turn) {
        const int share = (cursor.worker + cursor.turn) % shareCount;
        const int end = total * (share + 1) / shareCount;
        // With 10 items in 4 shares, share 1 holds 2 to 4: fetching 5 means it is empty, and the
        // cursor moves on.
        const int taken = counters[share].value.fetch_add(1, std::memory_order_relaxed);
        if (taken < end) {
            item = taken;
            return true;
        }
    }
    return false;
}

} // namespace quarnel
