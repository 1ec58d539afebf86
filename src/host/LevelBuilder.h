// A level as the program loads it from memory: a level file read as it stands, or a level source
// (.toml) compiled by the level compiler in this process. It knows the files the level was made
// from, for the watch, and keeps generated textures from one compile to the next.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarnel {

namespace mapc {
class PictureCache;
}

class LevelBuilder {
public:
    explicit LevelBuilder(std::string path);
    virtual ~LevelBuilder();
    LevelBuilder(const LevelBuilder&) = delete;
    LevelBuilder& operator=(const LevelBuilder&) = delete;

    // LevelLoader and the window's watch: reads or compiles the level again. False when that
    // fails; getFirstError() then says why, and the bytes of the last good build stay. Once *stop
    // is set (by another thread; nullptr: never) a compile stops at its next step and fails.
    bool build(const std::atomic<bool>* stop = nullptr);

    const std::string& getPath() const { return path; }
    bool isSource() const { return source; }
    const std::vector<std::uint8_t>& getBytes() const { return bytes; }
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
    std::vector<std::string> inputs;
    std::string messages;
    std::string firstError;
    int errorCount = 0;
    std::unique_ptr<mapc::PictureCache> cache;
};

} // namespace quarnel
