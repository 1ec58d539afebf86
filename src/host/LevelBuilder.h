// A level as a program loads it from memory: a level file read as it stands, or a level source
// (.toml) compiled by the level compiler in this process. It knows the files the level was made
// from, for the watch, and keeps generated textures from one compile to the next.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarnel {

namespace mapc {
class PictureCache;
}

class LevelBuilder {
public:
    // A level file, or a level source when the path ends in ".toml" (in any case).
    explicit LevelBuilder(std::string path);
    virtual ~LevelBuilder();
    LevelBuilder(const LevelBuilder&) = delete;
    LevelBuilder& operator=(const LevelBuilder&) = delete;

    // Reads the level file, or compiles the source, each time it is called; getBytes is empty until
    // the first good build. False when that fails; getFirstError() then says why, and the bytes of
    // the last good build stay. Once *stop is set (by another thread; nullptr: never) a compile
    // stops at its next step and fails.
    bool build(const std::atomic<bool>* stop = nullptr);

    const std::string& getPath() const { return path; }
    bool isSource() const { return source; }
    const std::vector<std::uint8_t>& getBytes() const { return bytes; }
    // Each zone's id and name, in the level's order, of the last good build of a source; empty for
    // a level file, which names no zones.
    using ZoneNames = std::vector<std::pair<std::int32_t, std::string>>;
    const ZoneNames& getZoneNames() const { return zoneNames; }
    // The name of the zone with this id; empty when there is none.
    static std::string nameOf(const ZoneNames& zones, std::int32_t id);
    // The id of the zone of this name; nullopt when none has it (or the name is empty).
    static std::optional<std::int32_t> idOf(const ZoneNames& zones, const std::string& name);
    // The level file or source first, then every file the source named (pictures, font).
    const std::vector<std::string>& getInputs() const { return inputs; }
    // Every message of the last compile, one "file:line:col: error: ..." line each; empty for a
    // level file.
    const std::string& getMessages() const { return messages; }
    // The first error of the last failed build; empty after a good one.
    const std::string& getFirstError() const { return firstError; }
    int getErrorCount() const { return errorCount; }

private:
    bool compile(const std::atomic<bool>* stop);
    bool read();

    std::string path;
    bool source;
    std::vector<std::uint8_t> bytes;
    ZoneNames zoneNames; // of the last good build
    std::vector<std::string> inputs;
    std::string messages;
    std::string firstError;
    int errorCount = 0;
    std::unique_ptr<mapc::PictureCache> cache;
};

} // namespace quarnel
