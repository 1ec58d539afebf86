// Counts the calls of the global operator new in a program that links AllocationCounter.cpp, so a
// test or benchmark can tell how many heap allocations a stretch of code made.
#pragma once

#include <cstdint>

namespace quarnel::test {

// Allocations by any plain or array operator new since the program started, on every thread.
std::int64_t allocationCount();

} // namespace quarnel::test
