// Which picture rows a worker's band of a sprite or text pass holds, so that the workers that
// share those passes never write the same row.
#pragma once

namespace quarnel {

// The picture rows of one band: groups of four rows dealt out in turn to `count` bands; band
// `index` holds the groups g with g mod count == index.
struct RowBand {
    static constexpr int groupShift = 2; // 4 rows per group
    int index = 0;
    int count = 1;

    bool holds(int row) const { return count == 1 || ((row >> groupShift) % count) == index; }
};

} // namespace quarnel
