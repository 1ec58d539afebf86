// Reading a level file, or compiling a level source in memory with the compiler's library.
#include "host/LevelBuilder.h"

#include "io/InputFile.h"
#include "io/LevelSource.h"
#include "levelfile/MapWriter.h"
#include "mapc/Compiler.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace quarnel {

// Produces the bytes of a level, by compiling a source or by reading a level file, as the path
// decides once at construction. build() resets the messages, error state and input list, then runs
// compile() or read(). Both replace the bytes and zone names only after success, so a failed build
// leaves the last good level in place.
LevelBuilder::LevelBuilder(std::string levelPath)
    : path(std::move(levelPath)), source(LevelSource::isSource(path)),
      cache(std::make_unique<mapc::PictureCache>()) {}

// Defined here because the header only declares PictureCache, and unique_ptr needs the full type
// to delete it.
LevelBuilder::~LevelBuilder() = default;

bool LevelBuilder::build(const std::atomic<bool>* stop) {
    messages.clear();
    firstError.clear();
    errorCount = 0;
    inputs.assign(1, path);
    const bool built = source ? compile(stop) : read();
    // Makes sure that a failure reported without any error entry still has a reason.
    if (!built && firstError.empty()) {
        firstError = path + ": the level could not be built";
    }
    return built;
}

bool LevelBuilder::compile(const std::atomic<bool>* stop) {
    mapc::Diagnostics diagnostics;
    mapc::LevelCompiler compiler(diagnostics);
    compiler.setPictureCache(cache.get());
    compiler.setStop(stop);
    LevelData level;
    const bool compiled = compiler.compileFile(path, level);
    if (compiled) {
        cache->endCompile(); // a failed compile may have stopped before most textures: keep them
    }
    // Done before the failure return, so the files a failed compile reports are listed too.
    inputs.insert(inputs.end(), compiler.inputFiles().begin(), compiler.inputFiles().end());
    messages = diagnostics.format();
    errorCount = diagnostics.getErrorCount();
    for (const mapc::Diagnostic& entry : diagnostics.entries()) {
        if (entry.isError) {
            firstError = mapc::Diagnostics::format(entry);
            break;
        }
    }
    if (!compiled) {
        return false;
    }
    bytes = MapWriter().write(level);
    zoneNames = compiler.zoneNames();
    return true;
}

std::string LevelBuilder::nameOf(const ZoneNames& zones, std::int32_t id) {
    for (const auto& [zone, name] : zones) {
        if (zone == id) {
            return name;
        }
    }
    return {};
}

std::optional<std::int32_t> LevelBuilder::idOf(const ZoneNames& zones, const std::string& name) {
    for (const auto& [zone, zoneName] : zones) {
        // An empty name must not match a zone whose own name is empty.
        if (!name.empty() && zoneName == name) {
            return zone;
        }
    }
    return std::nullopt;
}

bool LevelBuilder::read() {
    // Read into a local first, so that a failure leaves bytes untouched.
    std::vector<std::uint8_t> read;
    std::string why;
    if (!InputFile::read(path, InputFile::MaxLevelBytes, read, why)) {
        firstError = path + ": cannot read the level file (" + why + ")";
        return false;
    }
    bytes = std::move(read);
    zoneNames.clear();
    return true;
}

} // namespace quarnel
