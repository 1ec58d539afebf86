// Builds big-endian level-file fragments for the effects readers' tests.
#pragma once

#include "io/DataInputStream.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace quarnel::test {

class LevelBytes {
public:
    LevelBytes& i32(std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8) {
            data.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
        return *this;
    }
    LevelBytes& ints(std::initializer_list<std::int32_t> values) {
        for (std::int32_t v : values) {
            i32(v);
        }
        return *this;
    }
    LevelBytes& f64(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 56; shift >= 0; shift -= 8) {
            data.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
        return *this;
    }
    LevelBytes& raw(const std::vector<std::uint8_t>& bytes) {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    LevelBytes& fill(std::size_t count, std::uint8_t value) {
        data.insert(data.end(), count, value);
        return *this;
    }
    // A sprite record: width, height and the pixel bytes as given.
    LevelBytes& sprite(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& pixels) {
        return i32(width).i32(height).raw(pixels);
    }
    // A system record: zone, kind, position, then the sprite count and indices.
    LevelBytes& system(std::int32_t zone, std::int32_t kind, double x, double y, double z,
                       std::initializer_list<std::int32_t> indices) {
        i32(zone).i32(kind).f64(x).f64(y).f64(z).i32(static_cast<std::int32_t>(indices.size()));
        return ints(indices);
    }
    // Drops the last count bytes, to make a truncated file.
    LevelBytes& cut(std::size_t count) {
        data.resize(data.size() - count);
        return *this;
    }

    std::size_t size() const { return data.size(); }
    DataInputStream stream() const { return DataInputStream(data.data(), data.size()); }

    std::vector<std::uint8_t> data;
};

} // namespace quarnel::test
