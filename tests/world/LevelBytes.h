// Builds small level-file fixtures for the world tests: ints and doubles appended big-endian,
// the way the level file stores them, plus the tile record and vertex block layouts.
#pragma once

#include "io/DataInputStream.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace quarnel::test {

struct LevelBytes {
    std::vector<std::uint8_t> bytes;

    LevelBytes& i32(std::int32_t value) {
        auto u = static_cast<std::uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(u >> shift));
        }
        return *this;
    }
    LevelBytes& f64(double value) {
        std::uint64_t u = 0;
        std::memcpy(&u, &value, sizeof u);
        for (int shift = 56; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(u >> shift));
        }
        return *this;
    }
    LevelBytes& f64s(std::initializer_list<double> values) {
        for (double value : values) {
            f64(value);
        }
        return *this;
    }
    // A vertex block: the count, then x, y, z, u, v of each vertex.
    LevelBytes& vertexBlock(std::initializer_list<std::initializer_list<double>> corners) {
        i32(static_cast<std::int32_t>(corners.size()));
        for (auto corner : corners) {
            f64s(corner);
        }
        return *this;
    }
    // The six ints that open a tile record: kind, material, zone, target zone, shift mode, animation.
    LevelBytes& tileHeader(std::int32_t kind, std::int32_t material, std::int32_t zone, std::int32_t target,
                           std::int32_t shift, std::int32_t animation) {
        return i32(kind).i32(material).i32(zone).i32(target).i32(shift).i32(animation);
    }
    // The unit square in the z = 0 plane, corners listed so that its normal is (0, 0, -1).
    LevelBytes& unitSquare() {
        return vertexBlock({{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}});
    }
    std::size_t size() const { return bytes.size(); }

    // A stream over the first count bytes (all of them by default), to cut records short.
    std::unique_ptr<DataInputStream> stream(std::size_t count = SIZE_MAX) const {
        std::size_t n = count < bytes.size() ? count : bytes.size();
        return std::make_unique<DataInputStream>(bytes.data(), n);
    }
};

} // namespace quarnel::test
