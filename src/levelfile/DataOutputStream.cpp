/*
 * Appends values to a byte vector by shifting, highest byte first, so the result does not depend
 * on the host's byte order.
 */
#include "levelfile/DataOutputStream.h"

#include <cstring>
#include <utility>

namespace quarnel {

void DataOutputStream::writeInt(std::int32_t value) {
    // Unsigned, so the shifts work on the plain bit pattern: -2 is stored as FF FF FF FE.
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) {
        buffer.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

void DataOutputStream::writeDouble(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 56; shift >= 0; shift -= 8) {
        buffer.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

void DataOutputStream::writeBool(bool value) {
    writeInt(value ? 1 : 0);
}

void DataOutputStream::write(const void* source, std::size_t count) {
    // Returns before source is used, so it may be null here.
    if (count == 0) {
        return;
    }
    const auto* first = static_cast<const std::uint8_t*>(source);
    buffer.insert(buffer.end(), first, first + count);
}

std::vector<std::uint8_t> DataOutputStream::take() {
    std::vector<std::uint8_t> out = std::move(buffer);
    // A moved-from vector has unspecified contents; clearing makes it certainly empty for reuse.
    buffer.clear();
    return out;
}

} // namespace quarnel
