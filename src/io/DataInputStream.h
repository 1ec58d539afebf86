// Reads the level file as big-endian primitives. Every read delivers its full value or throws a
// StreamFailure; the section readers catch it. The stream also knows its byte offset and the
// bytes left, so readers can name where bad data was found and refuse absurd counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quarnel {

class DataInputStream {
public:
    // Opens the file; throws StreamFailure "Error open file for reading: <path>" when it cannot, or
    // when it is not a regular file of at most InputFile::MaxLevelBytes.
    explicit DataInputStream(const char* path);
    // Reads from a copy of the given bytes (fuzzing, tests, in-memory levels).
    DataInputStream(const std::uint8_t* data, std::size_t size);
    virtual ~DataInputStream();

    DataInputStream(const DataInputStream&) = delete;
    DataInputStream& operator=(const DataInputStream&) = delete;

    // Four bytes, big-endian two's complement; short read throws "Error in readInt".
    std::int32_t readInt();
    // Eight bytes, big-endian IEEE binary64; short read throws "Error in readDouble".
    double readDouble();
    // An int, non-zero is true; short read throws "Error in readInt".
    bool readBool();
    // Exactly count raw bytes into destination; short read throws "Error in read".
    void read(void* destination, std::size_t count);
    // Closes the file once; later calls do nothing.
    void close();

    // Bytes consumed so far (including those of a short read).
    std::int64_t position() const { return offset; }
    // Total size of the input, in bytes.
    std::int64_t size() const { return total; }
    // Bytes not yet consumed; never negative.
    std::int64_t remaining() const { return total > offset ? total - offset : 0; }
    // No byte left, so the next read fails for certain.
    bool atEnd() const { return offset >= total; }
    // The input ended inside what was being read: some read found fewer bytes than it asked for,
    // or a reader found a record declaring more than the bytes left (markRunShort).
    bool hasRunShort() const { return ranShort; }
    // A reader found that the bytes left cannot hold what a record declares: the input ends inside
    // that record as surely as if a read had run short.
    void markRunShort() { ranShort = true; }
    const std::string& filePath() const { return path; }

private:
    std::size_t readItem(void* destination, std::size_t count);

    std::FILE* file = nullptr; // nullptr once closed
    std::string path;
    std::vector<std::uint8_t> memory; // backing bytes of an in-memory stream
    std::int64_t offset = 0;
    std::int64_t total = 0;
    bool ranShort = false; // see hasRunShort
};

} // namespace quarnel
