// The level fuzz target as plain functions, so that the libFuzzer entry points and the replay
// program of the g++ builds run exactly the same code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarnel::fuzz {

// Once per process, before the first input: silences the log and bakes on one thread.
void initialize();
// One input: a fresh engine loads the bytes as a level and, when they load, bakes its light maps
// and renders a short scripted flight.
int runLevel(const std::uint8_t* data, std::size_t size);

} // namespace quarnel::fuzz
