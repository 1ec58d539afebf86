/*
 * Checks the writer of big-endian binary data, first against bytes written out by hand and then by
 * reading its output back. The fixed byte tables pin the format itself; the last test shows that
 * the writer and DataInputStream agree on it. Both kinds are needed, because a mistake shared by
 * writer and reader would pass a round trip unnoticed.
 */
#include "levelfile/DataOutputStream.h"
#include "io/DataInputStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace quarnel {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DataOutputStream, WritesBigEndianInts) {
    const struct {
        std::int32_t value;
        Bytes bytes;
    } cases[] = {{721963, {0x00, 0x0B, 0x04, 0x2B}},
                 {2, {0x00, 0x00, 0x00, 0x02}},
                 {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
                 {INT32_MIN, {0x80, 0x00, 0x00, 0x00}},
                 {0x01020304, {0x01, 0x02, 0x03, 0x04}}};
    for (const auto& c : cases) {
        DataOutputStream out;
        out.writeInt(c.value);
        EXPECT_EQ(out.bytes(), c.bytes) << c.value;
    }
}

// The bytes are compared, not the values, because -0.0 equals 0.0 and differs only in the sign
// bit. The smallest denormal has just its lowest bit set, which must come out in the last byte.
TEST(DataOutputStream, WritesDoublesSignAndExponentFirst) {
    const struct {
        double value;
        Bytes bytes;
    } cases[] = {{1.0, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
                 {-2.0, {0xC0, 0x00, 0, 0, 0, 0, 0, 0}},
                 {-0.0, {0x80, 0x00, 0, 0, 0, 0, 0, 0}},
                 {3.141592653589793, {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}},
                 {std::numeric_limits<double>::denorm_min(), {0, 0, 0, 0, 0, 0, 0, 0x01}}};
    for (const auto& c : cases) {
        DataOutputStream out;
        out.writeDouble(c.value);
        EXPECT_EQ(out.bytes(), c.bytes) << c.value;
    }
}

TEST(DataOutputStream, BoolsAndRawBytes) {
    DataOutputStream out;
    out.writeBool(true);
    out.writeBool(false);
    const std::uint8_t raw[] = {0xDE, 0xAD, 0x00, 0x7F};
    out.write(raw, sizeof raw);
    // A null pointer is allowed with length 0 and adds nothing.
    out.write(nullptr, 0);
    // Each bool takes four bytes as the integer 1 or 0, so with the four raw bytes the position is
    // 12.
    EXPECT_EQ(out.bytes(), (Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0xDE, 0xAD, 0x00, 0x7F}));
    EXPECT_EQ(out.position(), 12);

    // Hands over the collected bytes and leaves the stream empty, back at position 0.
    Bytes taken = out.take();
    EXPECT_EQ(taken.size(), 12u);
    EXPECT_EQ(out.position(), 0);
}

// Whatever the writer writes, the reader gives back bit for bit, NaN payloads included.
TEST(DataOutputStream, ReaderGivesBackWhatWasWritten) {
    // All exponent bits are set and the fraction is not zero, which makes this a NaN; the low
    // 0x123 is a payload that a careless conversion could lose.
    const std::uint64_t nanBits = 0x7FF8000000000123ull;
    double nan;
    std::memcpy(&nan, &nanBits, sizeof nan);

    DataOutputStream out;
    out.writeInt(-123456789);
    out.writeDouble(0.1);
    out.writeDouble(nan);
    out.writeBool(true);
    const std::uint8_t raw[] = {1, 2, 3};
    out.write(raw, sizeof raw);

    DataInputStream in(out.bytes().data(), out.bytes().size());
    EXPECT_EQ(in.readInt(), -123456789);
    EXPECT_EQ(in.readDouble(), 0.1);
    const double back = in.readDouble();
    std::uint64_t backBits;
    // A NaN compares unequal even to itself, so the bits are copied out and compared as an
    // integer.
    std::memcpy(&backBits, &back, sizeof backBits);
    EXPECT_EQ(backBits, nanBits);
    EXPECT_TRUE(in.readBool());
    std::uint8_t rawBack[3] = {};
    in.read(rawBack, 3);
    EXPECT_EQ(std::memcmp(rawBack, raw, 3), 0);
    // All 4 + 8 + 8 + 4 + 3 = 27 bytes are used up, so no write added more than its read takes.
    EXPECT_EQ(in.remaining(), 0);
}

} // namespace
} // namespace quarnel
