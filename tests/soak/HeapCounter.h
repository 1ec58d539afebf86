// Counts the blocks and bytes that operator new has handed out and operator delete has not yet
// taken back, so the soak can tell whether the heap grows frame after frame.
#pragma once

#include <cstdint>

namespace quarnel::soak {

// Blocks made by operator new (any form but the aligned ones) that are still alive.
std::int64_t liveBlocks();
// Their usable bytes.
std::int64_t liveBytes();
// The most liveBytes has ever been.
std::int64_t peakBytes();

} // namespace quarnel::soak
