// The closed convex polygon of at most four vertices that tiles are made of, with its plane.
#pragma once

#include "geometry/Plane.h"
#include "geometry/Vertex.h"

#include <array>

namespace quarnel {

class DataInputStream;

class Polygon : public Plane {
public:
    static constexpr int MaxVertices = 4;

    Polygon() = default;
    virtual ~Polygon() = default;

    // Reads the vertex block (count, then x, y, z, u, v as doubles per vertex), closes the
    // polygon and recomputes the plane from vertices 0, 2, 1. A count outside 1 to MaxVertices is
    // logged as a problem and thrown as a StreamFailure; vertexCount and vertices then stay as they were.
    void load(DataInputStream& stream);

    int vertexCount = MaxVertices; // distinct vertices; entry vertexCount is the copy of entry 0
    std::array<Vertex, MaxVertices + 1> vertices;
};

} // namespace quarnel
