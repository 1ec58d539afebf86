// A position with texture coordinates: the element of every polygon, tile and clip buffer.
#pragma once

#include "geometry/Vec.h"

namespace quarnel {

class Vertex : public Vec {
public:
    constexpr Vertex() = default;
    constexpr Vertex(float x, float y, float z, float u, float v) : Vec(x, y, z), u(u), v(v) {}

    // Vec's set and assign stay available and touch the position only.
    using Vec::assign;
    using Vec::set;

    void set(float newX, float newY, float newZ, float newU, float newV) {
        Vec::set(newX, newY, newZ);
        setUV(newU, newV);
    }
    void setUV(float newU, float newV) {
        u = newU;
        v = newV;
    }
    // Copies all five fields.
    void assign(const Vertex& source) {
        Vec::assign(source);
        setUV(source.u, source.v);
    }

    float u = 0.0f; // across the texture; 1.0 spans its width once
    float v = 0.0f; // down the texture; 1.0 spans its height once
};

} // namespace quarnel
