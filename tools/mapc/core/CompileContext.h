// What every reader of one compile shares: the messages, the description's name and folder, the
// level being filled in and where each of its parts was written.
#pragma once

#include "levelfile/LevelData.h"
#include "mapc/core/Diagnostics.h"
#include "mapc/core/LevelPlaces.h"

#include <toml++/toml.h>

#include <atomic>
#include <string>
#include <vector>

namespace quarnel::mapc {

class PictureCache;

class CompileContext {
public:
    // LevelCompiler, once per compile; baseDirectory resolves the file names the description gives.
    CompileContext(Diagnostics& diagnostics, std::string sourceName, std::string baseDirectory);
    virtual ~CompileContext() = default;

    // The readers, for a file named in the description: relative names start at its folder. The
    // resolved name is added to inputs.
    std::string resolvePath(const std::string& name);
    // The readers, for a message about a value: where the value was written.
    SourcePlace placeOf(const toml::node& node) const;

    Diagnostics& diag;
    const std::string file; // the description's name, as messages give it
    const std::string base; // its folder; empty for the working directory
    LevelData level;
    LevelPlaces places;
    std::vector<std::string> inputs;         // every file the description named, resolved, in order of use
    PictureCache* pictureCache = nullptr;    // generated textures kept from earlier compiles; not owned
    const std::atomic<bool>* stop = nullptr; // set by another thread: abandon the compile; not owned

    // The readers and the compile's stages: true once the compile is to be abandoned.
    bool stopped() const { return stop != nullptr && stop->load(); }
};

} // namespace quarnel::mapc
