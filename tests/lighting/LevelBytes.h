// Builds level-file bytes in the file's big-endian encoding, for tests of the section readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quarnel::test {

// The put methods append at the end and return the object, so a record can be chained in file
// order. Nothing is checked: counts and sizes are written as given, which also allows damaged
// input.
class LevelBytes {
public:
    LevelBytes& putInt(std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8) {
            // From the top byte down; the cast keeps the low eight bits of each shift.
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
        return *this;
    }
    LevelBytes& putDouble(double value) {
        std::uint64_t bits = 0;
        // Copies the bit pattern, so that NaN and -0.0 keep their exact bits.
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 56; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
        return *this;
    }
    LevelBytes& putBytes(const std::vector<std::uint8_t>& raw) {
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
    LevelBytes& putFill(std::size_t count, std::uint8_t value) {
        bytes.insert(bytes.end(), count, value);
        return *this;
    }
    // A whole texture record with all palette planes zero.
    LevelBytes& putTexture(std::int32_t width, std::int32_t height, std::int32_t colorKey,
                           const std::vector<std::uint8_t>& texels) {
        // 768 is three planes of 256 entries. The texels should number width * height.
        putInt(width).putInt(height).putInt(colorKey).putFill(768, 0);
        return putBytes(texels);
    }
    // A material record: id, count, positions.
    LevelBytes& putMaterial(std::int32_t id, const std::vector<std::int32_t>& positions) {
        // The count comes from the list, so the two agree.
        putInt(id).putInt(static_cast<std::int32_t>(positions.size()));
        for (std::int32_t position : positions) {
            putInt(position);
        }
        return *this;
    }
    std::size_t size() const { return bytes.size(); }

    std::vector<std::uint8_t> bytes;
};

} // namespace quarnel::test
