// The particle rasterizer: draws a particle's current picture as an upright rectangle over its
// projected quad, blended by the picture's opacity, faded over its life and hidden behind nearer
// depth entries, without writing the depth buffer.
#pragma once

#include "base/SingleInstance.h"
#include "raster/RowBand.h"

#include <cstdint>

namespace quarnel {

class Partikel;
class Sprite;

class SpriteMapper : public SingleInstance<SpriteMapper> {
public:
    // Above this many rows or columns cut off before the buffer, the texel coordinate of the
    // first drawn row or column is a product instead of a sum of steps (only absurd quads).
    static constexpr int maxSummedSteps = 1 << 22;

    virtual ~SpriteMapper() = default;
    SpriteMapper(const SpriteMapper&) = delete;
    SpriteMapper& operator=(const SpriteMapper&) = delete;

    // Draws the particle into buffers of width x height pixels (frame 3 bytes blue, green, red;
    // depth one float, read only), rows top first. Draws nothing for a particle
    // that is behind the eye, waiting, without a picture with pixels, or whose quad is not a
    // number; only the part of the quad inside the buffers is visited.
    void drawSprite(std::uint8_t* frame, const float* depth, Partikel& particle, int width, int height);
    // The same drawing by the plain loop over every pixel of the quad with a bounds test on each;
    // kept to check drawSprite against. Its time grows with the quad's whole area.
    void drawSpriteReference(std::uint8_t* frame, const float* depth, Partikel& particle, int width,
                             int height);

    // What prepare works out for a particle before any pixel is drawn: the screen rectangle
    // [left, right) x [top, bottom), the texel step, the fade factor and the picture.
    struct Quad {
        int left = 0, right = 0, top = 0, bottom = 0;
        float step = 0.0f;    // texels per screen pixel, across and down
        float opacity = 1.0f; // fade factor, 0 to 1
        float depth = 0.0f;   // the particle's eye-space z
        const Sprite* sprite = nullptr;
    };

    // drawSprite in two halves, for the renderer's workers. prepare stores the buffers and runs
    // the particle's picture step (once per drawing, on the calling thread); false when nothing is
    // to be drawn. drawRows then draws the quad's rows that lie in the band, as drawSprite would.
    bool prepare(std::uint8_t* frame, const float* depth, Partikel& particle, int width, int height,
                 Quad& quad);
    static void drawRows(const Quad& quad, std::uint8_t* frame, const float* depth, int width, int height,
                         RowBand band);

private:
    friend class SingleInstance<SpriteMapper>;
    SpriteMapper() = default;

    std::uint8_t* frameBuffer = nullptr; // of the current call
    const float* depthBuffer = nullptr;  // of the current call; read, never written
};

} // namespace quarnel
