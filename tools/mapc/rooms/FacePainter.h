// How the faces of rooms, blocks, decals and doors are laid on tiles: the size of the texture a
// face's material shows, its texture frame flipped and anchored, and the record every tile copies.
#pragma once

#include "levelfile/LevelData.h"
#include "mapc/core/Diagnostics.h"
#include "mapc/core/LevelPlan.h"
#include "mapc/rooms/SurfaceTiler.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quarnel::mapc {

class FacePainter {
public:
    // Width and height of the texture a material shows; false when the material does not exist.
    using TextureSize = std::function<bool(std::int32_t material, int& width, int& height)>;

    FacePainter(TextureSize textureSize, Diagnostics& diagnostics);
    virtual ~FacePainter() = default;

    // RoomBuilder, before tiling a face: its texture's size; false after reporting at place that
    // the face (named by what) has no material or one that does not exist.
    bool textureOf(const FacePlan& face, const SourcePlace& place, const std::string& what, int& width,
                   int& height) const;
    // The same without a word, for a face whose problems are reported where it is built itself.
    bool quietTextureOf(const FacePlan& face, int& width, int& height) const;
    // A frame with the face's flips applied.
    static TextureFrame flipped(TextureFrame frame, const FacePlan& face);
    // A frame with the face's flips applied and its cells anchored at the polygon's top-left corner.
    static TextureFrame anchored(TextureFrame frame, const FacePlan& face, const std::vector<V3>& corners);
    // The tile every piece of a face copies: its kind, material, zone and shift; no animation.
    static TileRecord prototype(std::int32_t kind, const FacePlan& face, std::int32_t zoneId);

private:
    TextureSize textureSize;
    Diagnostics& diagnostics;
};

} // namespace quarnel::mapc
