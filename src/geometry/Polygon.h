// The closed convex polygon of at most four vertices that tiles are made of, with its plane.
#pragma once

#include "geometry/Plane.h"
#include "geometry/Vertex.h"
#include "io/LevelFormat.h"

#include <array>

namespace quarnel {

class DataInputStream;

class Polygon : public Plane {
public:
    static constexpr int MaxVertices = 4;

    Polygon() = default;
    virtual ~Polygon() = default;

    static constexpr std::int64_t vertexRecordBytes = LevelFormat::vertexBytes; // x, y, z, u, v as doubles

    // Reads the vertex block (count, then x, y, z, u, v as doubles per vertex), closes
    // the polygon and recomputes the plane from vertices 0, 2, 1. Every other count is logged as a
    // problem and keeps the stream in step with the records: 0 gives an empty polygon (true); a
    // count above MaxVertices skips its vertex records and a negative one reads nothing, both
    // returning false with vertexCount and vertices as they were. Read failures propagate.
    bool load(DataInputStream& stream);

    int vertexCount = MaxVertices; // distinct vertices; entry vertexCount is the copy of entry 0
    std::array<Vertex, MaxVertices + 1> vertices;
};

} // namespace quarnel
