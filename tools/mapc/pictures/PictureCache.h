// Generated textures kept from one compile to the next, for a program that compiles the same
// description again and again (the engine's watch mode): a texture table written exactly as
// before, which compiled without a message, gives the same frames without painting them again.
#pragma once

#include "levelfile/LevelData.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace quarnel::mapc {

class PictureCache {
public:
    virtual ~PictureCache() = default;

    // PictureReader: the frames a texture table (its whole text, as the key) made last time, or
    // nullptr.
    const std::vector<TextureRecord>* find(const std::string& table);
    // PictureReader, after a texture table compiled without a message.
    void keep(const std::string& table, std::vector<TextureRecord> frames);
    // The compiling program, after each good compile: forgets the tables not used since the last
    // call, so the cache holds little more than one level's textures.
    void endCompile();

    std::size_t size() const { return entries.size(); }
    // How many textures were taken from the cache since it was made.
    std::size_t hits() const { return hitCount; }

private:
    struct Entry {
        std::vector<TextureRecord> frames;
        bool used = true; // found or kept during the current compile
    };
    std::map<std::string, Entry> entries;
    std::size_t hitCount = 0;
};

} // namespace quarnel::mapc
