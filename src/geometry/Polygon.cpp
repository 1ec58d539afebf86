// Reading a polygon's vertex block from the level file.
#include "geometry/Polygon.h"

#include "base/Logging.h"
#include "io/DataInputStream.h"
#include "io/StreamFailure.h"

#include <cstdint>
#include <string>

namespace quarnel {

namespace {

float readFloat(DataInputStream& stream) {
    return static_cast<float>(stream.readDouble());
}

} // namespace

void Polygon::load(DataInputStream& stream) {
    std::int64_t countOffset = stream.position();
    std::int32_t n = stream.readInt();
    if (n < 1 || n > MaxVertices) {
        // The array holds MaxVertices + 1 entries; a larger count would overrun it. The caller
        // treats this like any other read failure and drops the record.
        std::string message =
            "vertex count " + std::to_string(n) + " outside 1 to " + std::to_string(MaxVertices);
        if (Logging* log = Logging::instance()) {
            log->problem("Polygon::load", countOffset, message);
        }
        throw StreamFailure(message);
    }
    vertexCount = n;
    for (int i = 0; i < n; ++i) {
        float x = readFloat(stream);
        float y = readFloat(stream);
        float z = readFloat(stream);
        float u = readFloat(stream);
        float v = readFloat(stream);
        vertices[i].set(x, y, z, u, v);
    }
    vertices[n].assign(vertices[0]);
    fromPoints(vertices[0], vertices[2], vertices[1]);
}

} // namespace quarnel
