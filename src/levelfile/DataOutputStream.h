// Builds level-file bytes in memory as big-endian primitives, the mirror of DataInputStream:
// int and bool as 4 bytes, double as 8 bytes (IEEE binary64, sign first), raw bytes unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarnel {

class DataOutputStream {
public:
    DataOutputStream() = default;
    virtual ~DataOutputStream() = default;

    // Four bytes, big-endian two's complement.
    void writeInt(std::int32_t value);
    // Eight bytes, big-endian IEEE binary64; every bit is kept (signed zeros, NaN payloads).
    void writeDouble(double value);
    // An int: 1 for true, 0 for false.
    void writeBool(bool value);
    // count raw bytes from source, unchanged; count 0 writes nothing.
    void write(const void* source, std::size_t count);

    // Bytes written so far.
    std::int64_t position() const { return static_cast<std::int64_t>(buffer.size()); }
    const std::vector<std::uint8_t>& bytes() const { return buffer; }
    // Hands the bytes over and leaves the stream empty.
    std::vector<std::uint8_t> take();

private:
    std::vector<std::uint8_t> buffer;
};

} // namespace quarnel
