// Builds a level from a fuzzer's bytes: each byte or pair of bytes chooses a count, an id, a link
// or a size, so that a few bytes make a level of thousands or hundreds of thousands of records
// (up to the loader's caps) whose records name each other: portals into chosen zones, tiles placed
// by chosen animations, animations linking to chosen kinds, particle systems and lights in chosen
// zones. The raw level fuzzer could reach such levels only through megabytes of input.
#pragma once

#include "levelfile/LevelData.h"

#include <cstddef>
#include <cstdint>

namespace quarnel::fuzz {

class FuzzedLevel {
public:
    FuzzedLevel(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    virtual ~FuzzedLevel() = default;

    // The level the bytes describe; bytes past the end read as 0.
    LevelData build();

private:
    std::uint8_t byte();
    std::uint32_t word(); // two bytes, big-endian
    // A count: small mostly, and now and then (a byte's top bits) up to 2^18, never above limit.
    std::int32_t count(std::int32_t limit);
    // One of the ids 1 .. zones, or now and then one that no zone has.
    std::int32_t zoneId(std::int32_t zones);

    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

} // namespace quarnel::fuzz
