// Reading a polygon's vertex block from the level file.
#include "geometry/Polygon.h"

#include "base/Logging.h"
#include "io/DataInputStream.h"

#include <cstdint>
#include <string>

namespace quarnel {

namespace {

float readFloat(DataInputStream& stream) {
    return static_cast<float>(stream.readDouble());
}

} // namespace

bool Polygon::load(DataInputStream& stream) {
    std::int64_t countOffset = stream.position();
    std::int32_t n = stream.readInt();
    if (n >= 1 && n <= MaxVertices) {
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
        return true;
    }
    std::string message = "vertex count " + std::to_string(n);
    if (n == 0) {
        message += ": an empty polygon";
    } else if (n < 0) {
        message += " outside 0 to " + std::to_string(MaxVertices) + "; the record is dropped";
    } else {
        message += " outside 0 to " + std::to_string(MaxVertices) + "; its vertex records are skipped";
        if (n > stream.remaining() / vertexRecordBytes) {
            message += ", more than the " + std::to_string(stream.remaining()) + " bytes left hold";
        }
    }
    if (Logging* log = Logging::instance()) {
        log->problem("Polygon::load", countOffset, message);
    }
    if (n == 0) {
        // No vertex and a plane of zero normal: nothing ever lies on its behind side.
        vertexCount = 0;
        vertices.fill(Vertex());
        fromPoints(vertices[0], vertices[2], vertices[1]);
        return true;
    }
    // Each skipped record is read, so the next record starts where it should; a count beyond
    // the file ends in the short read of a file cut there.
    for (std::int32_t i = 0; i < n; ++i) {
        for (int field = 0; field < 5; ++field) {
            stream.readDouble();
        }
    }
    return false;
}

} // namespace quarnel
