// Compiles a level description (TOML, see docs/level-format.md) into LevelData: textures from
// PNG files or generators, materials, rooms built into tiles, openings, doors and windows, raw
// tiles, lights, camera, sky box, animations, particles and the font. Every problem found is
// reported to Diagnostics with its place; the level counts only when there was no error.
#pragma once

#include "levelfile/LevelData.h"
#include "mapc/core/Diagnostics.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quarnel::mapc {

class PictureCache;

class LevelCompiler {
public:
    explicit LevelCompiler(Diagnostics& diagnostics);
    virtual ~LevelCompiler() = default;

    // quarnel-mapc and the tests: compiles the description at path. False when anything was
    // wrong; level is then not to be used.
    bool compileFile(const std::string& path, LevelData& level);
    // The same from text; sourceName names it in messages, baseDirectory resolves file names.
    bool compileText(const std::string& text, const std::string& sourceName, const std::string& baseDirectory,
                     LevelData& level);

    // A program that compiles the same description again: generated textures are kept in cache
    // (not owned; nullptr: none) and reused while their tables stay the same.
    void setPictureCache(PictureCache* cache) { pictureCache = cache; }
    // A program that compiles on a thread of its own: once *flag is set (by another thread) the
    // compile stops at its next step and fails. nullptr: it runs to the end.
    void setStop(const std::atomic<bool>* flag) { stop = flag; }
    // After a compile, also a failed one: the files the description named (pictures, font),
    // resolved, in order of use; the description itself is not among them.
    const std::vector<std::string>& inputFiles() const { return inputs; }
    // After a good compile: each zone's name by its id, in the level's zone order.
    const std::vector<std::pair<std::int32_t, std::string>>& zoneNames() const { return names; }

private:
    Diagnostics& diagnostics;
    PictureCache* pictureCache = nullptr;
    const std::atomic<bool>* stop = nullptr;
    std::vector<std::string> inputs;
    std::vector<std::pair<std::int32_t, std::string>> names;
};

} // namespace quarnel::mapc
