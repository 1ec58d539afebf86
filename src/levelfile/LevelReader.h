// Reads a level file back into LevelData exactly as it is stored (reals stay doubles), the mirror
// of MapWriter: writing the result again gives the same bytes. Tools read levels with it; unlike
// the engine's section readers it refuses anything it cannot hold faithfully.
#pragma once

#include "levelfile/LevelData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarnel {

class DataInputStream;

class LevelReader {
public:
    virtual ~LevelReader() = default;

    // The whole file from bytes in memory. On failure returns false and, when error is given,
    // says what was wrong and at which byte offset; level then holds what was read so far.
    bool read(const std::uint8_t* data, std::size_t size, LevelData& level, std::string* error) const;
    // The same from a file.
    bool readFile(const std::string& path, LevelData& level, std::string* error) const;
    // Bytes after the font that the last successful read left unread (the engine ignores them too).
    std::int64_t trailingBytes() const { return trailing; }

private:
    void readAll(DataInputStream& in, LevelData& level) const;

    mutable std::int64_t trailing = 0;
};

} // namespace quarnel
