// How a texture lies on a plane: the change of position per unit of the texture's u and of its v,
// found from three points of the plane and their texture coordinates.
#pragma once

#include "geometry/Vec.h"

namespace quarnel {

struct TextureAxes {
    Vec alongU; // position change per unit of u; not normalized, zero on an axis the points leave open
    Vec alongV; // position change per unit of v; likewise

    // The renderer's texel coordinates (with u, v in texels) and the light-map bake (with the
    // vertices' own u, v) call it with the first three vertices of a tile, in order.
    static TextureAxes fromPoints(const Vec (&points)[3], const float (&u)[3], const float (&v)[3]);
};

} // namespace quarnel
