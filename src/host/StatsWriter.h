// The per-frame statistics of --stats: one JSON object per rendered frame on its own line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quarnel {

class Canvas3D;

class StatsWriter {
public:
    StatsWriter() = default;
    virtual ~StatsWriter();
    StatsWriter(const StatsWriter&) = delete;
    StatsWriter& operator=(const StatsWriter&) = delete;

    // Before the first frame: "-" writes to standard output, anything else creates the file.
    bool open(const std::string& path, std::string* error);
    bool isOpen() const { return file != nullptr; }
    // After each rendered frame: the frame number of this run, the tick it was rendered at and
    // what the engine holds now.
    void write(std::uint64_t frame, std::uint32_t tick, const Canvas3D& canvas);
    // The line write() would print, without line break; tests and write() use it.
    static std::string line(std::uint64_t frame, std::uint32_t tick, const Canvas3D& canvas);
    // At the end: flushes and closes; false when anything failed to be written.
    bool close(std::string* error);

private:
    std::FILE* file = nullptr;
    bool ownsFile = false; // false for standard output
    std::string path;
};

} // namespace quarnel
