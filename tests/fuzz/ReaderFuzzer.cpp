// The reader fuzz target: any bytes are read by the tools' level reader (what the decompiler and the
// inspector read files with). A file it accepts must come back byte for byte from the level writer,
// up to the trailing bytes it reports; anything else it must refuse with an error, never crash.
#include "FuzzTarget.h"

#include "levelfile/LevelData.h"
#include "levelfile/LevelReader.h"
#include "levelfile/MapWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace quarnel::fuzz {

void initialize() {}

int runReader(const std::uint8_t* data, std::size_t size) {
    LevelReader reader;
    LevelData level;
    std::string error;
    if (!reader.read(data, size, level, &error)) {
        if (error.empty()) {
            std::fprintf(stderr, "the reader refused the input without saying why\n");
            std::abort();
        }
        return 0;
    }
    const std::vector<std::uint8_t> written = MapWriter().write(level);
    const std::size_t kept = size - static_cast<std::size_t>(reader.trailingBytes());
    if (written.size() != kept || std::memcmp(written.data(), data, kept) != 0) {
        std::fprintf(stderr, "the writer gave back %zu bytes for the %zu read\n", written.size(), kept);
        std::abort();
    }
    return 0;
}

int runInput(const std::uint8_t* data, std::size_t size) {
    return runReader(data, size);
}

} // namespace quarnel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quarnel::fuzz::runReader(data, size);
}
