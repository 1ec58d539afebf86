/*
 * Prepares what a face needs before it is cut into tiles. The texture lookups go through the
 * function handed to the constructor, one reporting problems and one silent; the static helpers
 * turn a face's flips, material and shift into a texture frame and a model tile without touching
 * any state.
 */
#include "mapc/rooms/FacePainter.h"

#include <algorithm>

namespace quarnel::mapc {

FacePainter::FacePainter(TextureSize size, Diagnostics& diag)
    : textureSize(std::move(size)), diagnostics(diag) {}

bool FacePainter::textureOf(const FacePlan& face, const SourcePlace& place, const std::string& what,
                            int& width, int& height) const {
    // A material named wrongly was reported where it was named; its faces say nothing more.
    if (face.material < 0) {
        if (!face.unresolved) {
            diagnostics.error(place, "no material for " + what);
        }
        return false;
    }
    if (!textureSize(face.material, width, height)) {
        if (!face.unresolved) {
            diagnostics.error(face.place.line > 0 ? face.place : place,
                              "the material of " + what + " shows no texture");
        }
        return false;
    }
    return true;
}

bool FacePainter::quietTextureOf(const FacePlan& face, int& width, int& height) const {
    return face.material >= 0 && textureSize(face.material, width, height);
}

TextureFrame FacePainter::flipped(TextureFrame frame, const FacePlan& face) {
    if (face.flipU) {
        frame.u = -frame.u;
    }
    if (face.flipV) {
        frame.v = -frame.v;
    }
    return frame;
}

// A frame with the face's flips applied and its cells anchored at the polygon's top-left corner.
TextureFrame FacePainter::anchored(TextureFrame frame, const FacePlan& face, const std::vector<V3>& corners) {
    // Flipping comes first because it changes which corner is the minimum. For corners from x =
    // 100 to 300 and u along +x, offsetS is -100; with u flipped the minimum is -300 and offsetS
    // is 300, so x = 300 becomes column 0.
    frame = flipped(frame, face);
    double minS = 1e300, minT = 1e300;
    for (const V3& c : corners) {
        minS = std::min(minS, dot(c, frame.u));
        minT = std::min(minT, dot(c, frame.v));
    }
    frame.offsetS = -minS;
    frame.offsetT = -minT;
    return frame;
}

TileRecord FacePainter::prototype(std::int32_t kind, const FacePlan& face, std::int32_t zoneId) {
    TileRecord tile;
    tile.kind = kind;
    tile.materialId = face.material;
    tile.zoneId = zoneId;
    tile.shiftMode = face.shift;
    // Callers that need an animation or a target zone set it on the returned copy.
    tile.animationId = -1;
    return tile;
}

} // namespace quarnel::mapc
