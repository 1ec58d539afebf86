// Numbers are printed with nine significant digits, enough to give every 32-bit float back
// exactly, so two runs compare equal exactly when their states are equal.
#include "host/StatsWriter.h"

#include "engine/Canvas3D.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace quarnel {

namespace {

void appendNumber(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null"; // JSON has no NaN or infinity
        return;
    }
    char text[32];
    // 0.1f is written as 0.100000001. A long case such as -1.17549435e-38 takes 15 characters,
    // well inside the buffer.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    out += text;
}

void appendVec(std::string& out, const char* name, const std::array<float, 3>& v) {
    out += ",\"";
    out += name;
    out += "\":[";
    appendNumber(out, v[0]);
    out += ",";
    appendNumber(out, v[1]);
    out += ",";
    appendNumber(out, v[2]);
    out += "]";
}

} // namespace

StatsWriter::~StatsWriter() {
    // A failure here is lost, so a caller that wants the reason must call close with an error
    // string first.
    close(nullptr);
}

bool StatsWriter::open(const std::string& target, std::string* error) {
    return out.open(target, OutputFile::Kind::Stream, error);
}

std::string StatsWriter::line(std::uint64_t frame, std::uint32_t tick, const Canvas3D& canvas) {
    const FrameStatistics stats = canvas.getStatistics();
    std::string out = "{\"frame\":" + std::to_string(frame) + ",\"tick\":" + std::to_string(tick);
    out += ",\"zone\":" + std::to_string(stats.zone);
    appendVec(out, "position", stats.position);
    appendVec(out, "heading", stats.heading);
    appendVec(out, "viewDirection", stats.viewDirection);
    out += ",\"visibleTiles\":" + std::to_string(stats.visibleTiles);
    out += ",\"triangles\":" + std::to_string(stats.triangles);
    out += ",\"surfaces\":" + std::to_string(stats.surfaces);
    out += ",\"visibleParticles\":" + std::to_string(stats.visibleParticles);
    out += ",\"brightness\":" + std::to_string(stats.brightness);
    out += ",\"framesPerSecond\":";
    appendNumber(out, stats.framesPerSecond);
    out += ",\"truncated\":";
    out += stats.truncated ? "true" : "false";
    out += ",\"mouseLook\":";
    out += stats.mouseLook ? "true" : "false";
    out += "}";
    return out;
}

bool StatsWriter::write(std::uint64_t frame, std::uint32_t tick, const Canvas3D& canvas, std::string* error) {
    // Having no open target counts as success, so a caller need not check whether statistics were
    // asked for.
    if (!out.isOpen()) {
        return true;
    }
    // Whole lines only, unbuffered, for whoever follows the file while the program runs.
    if (!out.writeLine(line(frame, tick, canvas))) {
        if (error != nullptr) {
            *error = out.failure();
        }
        return false;
    }
    return true;
}

bool StatsWriter::close(std::string* error) {
    // The destructor relies on this test, as it calls close whether or not a target was opened.
    if (!out.isOpen()) {
        return true;
    }
    return out.commit(error);
}

} // namespace quarnel
