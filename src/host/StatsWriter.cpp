// Numbers are printed with nine significant digits, enough to give every 32-bit float back
// exactly, so two runs compare equal exactly when their states are equal.
#include "host/StatsWriter.h"

#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "lighting/SurfaceCache.h"
#include "raster/Renderer.h"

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

// The text starts with a comma, so the object must already hold a field. name is copied without
// escaping and must need none in JSON.
void appendVec(std::string& out, const char* name, const Vec& v) {
    out += ",\"";
    out += name;
    out += "\":[";
    appendNumber(out, v.x);
    out += ",";
    appendNumber(out, v.y);
    out += ",";
    appendNumber(out, v.z);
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

// The local string out hides the member out, the stream that write sends this line to.
std::string StatsWriter::line(std::uint64_t frame, std::uint32_t tick, const Canvas3D& canvas) {
    // frame and tick are written without condition, so each later field can bring its own leading
    // comma. With no engine, frame 1 at tick 1010 gives {"frame":1,"tick":1010,"mouseLook":false}.
    std::string out = "{\"frame\":" + std::to_string(frame) + ",\"tick\":" + std::to_string(tick);
    const Engine* engine = canvas.getEngine();
    const Camera* camera = engine != nullptr ? engine->getCamera() : nullptr;
    if (camera != nullptr) {
        out += ",\"zone\":" + std::to_string(camera->currentZone);
        appendVec(out, "position", camera->position);
        appendVec(out, "heading", camera->heading);
        appendVec(out, "viewDirection", camera->viewDirection);
    }
    if (engine != nullptr) {
        const Renderer* renderer = engine->getRenderer();
        const SurfaceCache* surfaces = engine->getSurfaceCache();
        out += ",\"visibleTiles\":" + std::to_string(engine->getVisibleTiles().size());
        // A missing renderer or surface cache counts as 0 and keeps its key, whereas a missing
        // camera leaves out zone, position, heading and viewDirection.
        out += ",\"triangles\":" + std::to_string(renderer != nullptr ? renderer->getTriangleCount() : 0);
        out += ",\"surfaces\":" + std::to_string(surfaces != nullptr ? surfaces->liveCount() : 0);
        out += ",\"visibleParticles\":" + std::to_string(engine->getVisibleParticles().size());
        out += ",\"brightness\":" + std::to_string(engine->getBrightnessStep());
        out += ",\"framesPerSecond\":";
        // Through appendNumber an infinite rate becomes null, which keeps the line valid JSON.
        appendNumber(out, engine->getFramesPerSecond());
        out += ",\"truncated\":";
        out += engine->isTruncated() ? "true" : "false";
    }
    out += ",\"mouseLook\":";
    out += canvas.isMouseLook() ? "true" : "false";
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
