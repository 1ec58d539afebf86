/*
 * Checks the reader of big-endian binary data over memory buffers and over files. The tests feed
 * it hand-written bytes and compare both the decoded values and the position, since callers depend
 * on how far a read has moved. Failing reads go through failureOf, which turns the exception into
 * its message so that the exact text can be compared. A short read uses up what was left, and the
 * reads after it fail as well. The file tests write their input into a temporary folder first.
 */
#include "io/DataInputStream.h"
#include "io/StreamFailure.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace quarnel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs fn and returns the message of the StreamFailure it threw, or "" when it threw nothing.
template <class F> std::string failureOf(F fn) {
    // Other kinds of exception are not caught here and fail the calling test.
    try {
        fn();
    } catch (const std::ios_base::failure& failure) {
        return failure.what();
    }
    return "";
}

struct IntCase {
    Bytes bytes;
    std::int32_t value;
};

TEST(DataInputStream, ReadsBigEndianInts) {
    // The first case is 0x0B042B, that is 11 * 65536 + 4 * 256 + 43 = 721963. The last one shows
    // the byte order: read from the other end it would be 65536 instead of 256.
    const IntCase cases[] = {{{0x00, 0x0B, 0x04, 0x2B}, 721963},
                             {{0xFF, 0xFF, 0xFF, 0xFF}, -1},
                             {{0x80, 0x00, 0x00, 0x00}, INT32_MIN},
                             {{0x7F, 0xFF, 0xFF, 0xFE}, 2147483646},
                             {{0x00, 0x00, 0x01, 0x00}, 256}};
    for (const IntCase& c : cases) {
        DataInputStream in(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(in.readInt(), c.value);
        EXPECT_EQ(in.position(), 4);
    }
}

TEST(DataInputStream, ReadsBigEndianDoublesAndBools) {
    // Three doubles of eight bytes and three bools of four make 36 bytes. In the first, 0x3FF is
    // the exponent bias itself and the fraction is zero, giving 1.0; 0xC00 is the sign bit plus an
    // exponent one higher, giving -2.0.
    Bytes bytes = {0x3F, 0xF0, 0, 0, 0,    0,    0,    0,    0xC0, 0x00, 0,    0,
                   0,    0,    0, 0, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18, // pi
                   0,    0,    0, 2, 0,    0,    0,    0,    0x80, 0,    0,    0};
    DataInputStream in(bytes.data(), bytes.size());
    EXPECT_EQ(in.readDouble(), 1.0);
    EXPECT_EQ(in.readDouble(), -2.0);
    EXPECT_EQ(in.readDouble(), 3.141592653589793);
    EXPECT_TRUE(in.readBool());
    EXPECT_FALSE(in.readBool());
    EXPECT_TRUE(in.readBool()); // only the sign bit set is still non-zero
    EXPECT_EQ(in.remaining(), 0);
}

TEST(DataInputStream, RawReadCopiesBytesInFileOrder) {
    Bytes bytes = {1, 2, 3, 4, 5};
    DataInputStream in(bytes.data(), bytes.size());
    // The nines are markers: a byte that still holds 9 was not written by the read.
    std::uint8_t buffer[5] = {9, 9, 9, 9, 9};
    in.read(buffer, 0); // nothing read, nothing touched
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(in.position(), 0);
    in.read(buffer, 3);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(buffer[3], 9);
    EXPECT_EQ(in.position(), 3);
    EXPECT_EQ(in.remaining(), 2);
}

TEST(DataInputStream, ShortReadsThrowTheirMessageAndConsumeWhatWasThere) {
    struct Case {
        const char* name;
        std::size_t available;
        std::string message;
        void (*read)(DataInputStream&);
    };
    // Each stream is shorter than its read needs, by one byte for the bool and the double. The
    // bool case expects the message of readInt because a bool is stored as a four-byte integer.
    const Case cases[] = {
        {"int", 2, "Error in readInt", [](DataInputStream& in) { in.readInt(); }},
        {"bool", 3, "Error in readInt", [](DataInputStream& in) { in.readBool(); }},
        {"double", 7, "Error in readDouble", [](DataInputStream& in) { in.readDouble(); }},
        {"bytes", 4, "Error in read",
         [](DataInputStream& in) {
             std::uint8_t buffer[8];
             in.read(buffer, 8);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes(c.available, 0x11);
        DataInputStream in(bytes.data(), bytes.size());
        EXPECT_EQ(failureOf([&] { c.read(in); }), c.message);
        // The position moves to the end although the read threw, so the stream cannot be retried
        // from the start of the value.
        EXPECT_EQ(in.position(), static_cast<std::int64_t>(c.available));
        // Later reads fail the same way rather than recovering.
        EXPECT_EQ(failureOf([&] { in.readInt(); }), "Error in readInt");
    }
}

TEST(DataInputStream, FailureIsAStreamFailureAndAStandardException) {
    Bytes none;
    // An empty vector may hand out a null pointer, which the stream has to accept with size 0.
    DataInputStream in(none.data(), 0);
    EXPECT_THROW(in.readInt(), std::ios_base::failure);
    EXPECT_THROW(in.readInt(), std::exception);
}

class DataInputStreamFile : public ::testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(DataInputStreamFile, MissingFileNamesThePathExactly) {
    std::string path = dir.file("Map.dat");
    EXPECT_EQ(failureOf([&] { DataInputStream in(path.c_str()); }), "Error open file for reading: " + path);
    // A relative name is looked up in the working directory, so this needs a directory without a
    // Map.dat.
    EXPECT_EQ(failureOf([] { DataInputStream in("Map.dat"); }), "Error open file for reading: Map.dat");
}

TEST_F(DataInputStreamFile, ReadsAFileAndDetectsItsEnd) {
    std::string path = dir.file("level.bin");
    const std::uint8_t bytes[] = {0x00, 0x0B, 0x04, 0x2B, 0x00, 0x00};
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes, 1, sizeof bytes, f);
    // Closing flushes the bytes to the file before the stream below opens it.
    std::fclose(f);

    // Six bytes hold one whole integer and half of a second one, so the second readInt comes up
    // short.
    DataInputStream in(path.c_str());
    EXPECT_EQ(in.size(), 6);
    EXPECT_EQ(in.readInt(), 721963);
    EXPECT_EQ(failureOf([&] { in.readInt(); }), "Error in readInt");
    EXPECT_EQ(in.position(), 6); // the two bytes of the short read stay consumed
    in.close();
    in.close(); // closing twice is harmless, and so is the destructor afterwards
    // A closed stream reports the same message as one that has run out of data.
    EXPECT_EQ(failureOf([&] { in.readInt(); }), "Error in readInt");
}

} // namespace
} // namespace quarnel
