// The fuzz targets as plain functions, so that the libFuzzer entry points and the replay programs
// of the g++ builds run exactly the same code. Each target defines initialize and runInput.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarnel::fuzz {

// Once per process, before the first input (the level target silences the log and bakes on one
// thread).
void initialize();
// One input of the target.
int runInput(const std::uint8_t* data, std::size_t size);

// The level target: a fresh engine loads the bytes as a level and, when they load, bakes its light
// maps and renders a short scripted flight, at full size for one input in sixteen.
int runLevel(const std::uint8_t* data, std::size_t size);
// The reader target: the tools' level reader reads the bytes; what it accepts, the writer must
// give back byte for byte.
int runReader(const std::uint8_t* data, std::size_t size);
// The structure-aware level target: the bytes choose a level's counts, ids and links, whose file
// the level target then runs.
int runStructured(const std::uint8_t* data, std::size_t size);

} // namespace quarnel::fuzz
