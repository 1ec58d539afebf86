// Builds level-file fixtures for the section readers' tests: ints and doubles in the file's big-endian
// encoding (made by the engine's own writer), raw bytes, and the records several readers share.
#pragma once

#include "io/DataInputStream.h"
#include "levelfile/DataOutputStream.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

namespace quarnel::test {

class LevelBytes {
public:
    // One int: 4 bytes, big-endian two's complement.
    LevelBytes& i32(std::int32_t value) {
        DataOutputStream out;
        out.writeInt(value);
        return raw(out.bytes());
    }
    // Several ints in the order given.
    LevelBytes& ints(std::initializer_list<std::int32_t> values) {
        for (std::int32_t value : values) {
            i32(value);
        }
        return *this;
    }
    // One double: 8 bytes, big-endian IEEE binary64.
    LevelBytes& f64(double value) {
        DataOutputStream out;
        out.writeDouble(value);
        return raw(out.bytes());
    }
    // Several doubles in the order given.
    LevelBytes& f64s(std::initializer_list<double> values) {
        for (double value : values) {
            f64(value);
        }
        return *this;
    }
    // The given bytes, unchanged.
    LevelBytes& raw(const std::vector<std::uint8_t>& data) {
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    // count copies of one byte.
    LevelBytes& fill(std::size_t count, std::uint8_t value) {
        bytes.insert(bytes.end(), count, value);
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
        return ints({kind, material, zone, target, shift, animation});
    }
    // The unit square in the z = 0 plane, corners listed so that its normal is (0, 0, -1).
    LevelBytes& unitSquare() {
        return vertexBlock({{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}});
    }
    // A texture record: width, height, colour key, all three palette planes zero, then the texels as given.
    LevelBytes& texture(std::int32_t width, std::int32_t height, std::int32_t colorKey,
                        const std::vector<std::uint8_t>& texels) {
        return ints({width, height, colorKey}).fill(768, 0).raw(texels);
    }
    // A material record: id, the position count, then the texture positions.
    LevelBytes& material(std::int32_t id, std::initializer_list<std::int32_t> positions) {
        return i32(id).i32(static_cast<std::int32_t>(positions.size())).ints(positions);
    }
    // A sprite record: width, height and the pixel bytes as given.
    LevelBytes& sprite(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& pixels) {
        return i32(width).i32(height).raw(pixels);
    }
    // A particle system record: zone, kind, position, then the sprite count and indices.
    LevelBytes& system(std::int32_t zone, std::int32_t kind, double x, double y, double z,
                       std::initializer_list<std::int32_t> indices) {
        i32(zone).i32(kind).f64s({x, y, z}).i32(static_cast<std::int32_t>(indices.size()));
        return ints(indices);
    }

    // Drops the last count bytes (all of them when there are fewer), to make a truncated file.
    LevelBytes& cut(std::size_t count) {
        bytes.resize(count < bytes.size() ? bytes.size() - count : 0);
        return *this;
    }
    // Bytes built so far.
    std::size_t size() const { return bytes.size(); }
    // A stream over a copy of the first count bytes (all of them by default), to cut records short.
    std::unique_ptr<DataInputStream>
    stream(std::size_t count = std::numeric_limits<std::size_t>::max()) const {
        return std::make_unique<DataInputStream>(bytes.data(), count < bytes.size() ? count : bytes.size());
    }

    std::vector<std::uint8_t> bytes;
};

} // namespace quarnel::test
