// The per-frame statistics of --stats: one JSON object per rendered frame on its own line.
#pragma once

#include "io/OutputFile.h"

#include <cstdint>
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
    bool isOpen() const { return out.isOpen(); }
    // After each rendered frame: the frame number of this run, the tick it was rendered at and
    // what the engine holds now, as one whole line. False (with the reason in error) when the
    // line could not be written; the caller then stops, and nothing more is written.
    bool write(std::uint64_t frame, std::uint32_t tick, const Canvas3D& canvas, std::string* error = nullptr);
    // The line write() would print, without line break; tests and write() use it.
    static std::string line(std::uint64_t frame, std::uint32_t tick, const Canvas3D& canvas);
    // At the end: flushes and closes; false when anything failed to be written.
    bool close(std::string* error);

private:
    OutputFile out;
};

} // namespace quarnel
