/*
 * Serves big-endian values from a file or from a copied byte array through one running offset. The
 * typed reads draw on readItem, which takes what is there, advances the offset and notes a
 * shortfall; its callers turn a short count into a StreamFailure. A failed read has therefore
 * still consumed the bytes it got, and the run-short mark stays set afterwards.
 */
#include "io/DataInputStream.h"

#include "base/Logging.h"
#include "io/InputFile.h"
#include "io/StreamFailure.h"

#include <cstring>

namespace quarnel {

DataInputStream::DataInputStream(const char* path) : path(path) {
    std::string why;
    std::int64_t size = 0;
    InputFile::Handle opened = InputFile::open(path, InputFile::MaxLevelBytes, why, &size);
    if (!opened) {
        throw StreamFailure(std::string("Error open file for reading: ") + path);
    }
    // The destructor's close takes over the handle here; a throw later in this constructor would
    // leak it.
    file = opened.release();
    total = size;
}

DataInputStream::DataInputStream(const std::uint8_t* data, std::size_t size)
    : path("<memory>"), memory(data, data + size) {
    total = static_cast<std::int64_t>(size);
}

DataInputStream::~DataInputStream() {
    close();
}

std::size_t DataInputStream::readItem(void* destination, std::size_t count) {
    std::size_t got = 0;
    if (file != nullptr) {
        got = std::fread(destination, 1, count, file);
    } else {
        std::int64_t left = remaining();
        got = static_cast<std::int64_t>(count) < left ? count : static_cast<std::size_t>(left);
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (got > 0) {
            std::memcpy(destination, memory.data() + offset, got);
        }
    }
    offset += static_cast<std::int64_t>(got);
    if (got < count) {
        ranShort = true;
    }
    return got;
}

std::int32_t DataInputStream::readInt() {
    std::uint8_t b[4];
    if (readItem(b, 4) != 4) {
        throw StreamFailure("Error in readInt");
    }
    // Bytes 00 00 01 02 give 258; widening to unsigned first keeps a top byte of 0x80 or more from
    // overflowing a signed shift.
    std::uint32_t value = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                          (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
    return static_cast<std::int32_t>(value);
}

double DataInputStream::readDouble() {
    std::uint8_t b[8];
    if (readItem(b, 8) != 8) {
        throw StreamFailure("Error in readDouble");
    }
    std::uint64_t bits = 0;
    for (std::uint8_t byte : b) {
        bits = (bits << 8) | byte;
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool DataInputStream::readBool() {
    return readInt() != 0;
}

void DataInputStream::read(void* destination, std::size_t count) {
    if (count == 0) {
        return;
    }
    if (readItem(destination, count) != count) {
        throw StreamFailure("Error in read");
    }
}

void DataInputStream::close() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    memory.clear();
    memory.shrink_to_fit();
    // With file null, readItem turns to the emptied memory; remaining() being 0 keeps it from
    // copying.
    total = offset; // nothing more can be read
}

} // namespace quarnel
