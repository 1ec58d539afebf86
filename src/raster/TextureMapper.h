// The perspective-correct triangle filler: copies the texels of a triangle's cached surface into
// the frame buffer, taking the reciprocal of the interpolated 1/z at every pixel, with an
// optional depth test and an optional transparent texel.
#pragma once

#include "base/SingleInstance.h"
#include "geometry/Vec.h"
#include "raster/Corner.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quarnel {

class Image;
class Triangle;

class TextureMapper : public SingleInstance<TextureMapper> {
public:
    virtual ~TextureMapper() = default;
    TextureMapper(const TextureMapper&) = delete;
    TextureMapper& operator=(const TextureMapper&) = delete;

    // Off, triangles are drawn without reading or writing the depth buffer (the sky box).
    void setDepthTest(bool on) { depthTest = on ? 1 : 0; }
    bool getDepthTest() const { return depthTest != 0; }

    // Fills the pixels whose centres the projected triangle covers with the texels of its surface.
    // Draws nothing when the handle names no cached surface, when a corner projects to no finite
    // point, or when the projection is collinear. Never writes outside the width x height buffers nor reads outside the surface.
    // Transparent texels are skipped only with the depth test on, a colour key and a 4-byte surface.
    void drawTriangle(const Triangle& triangle, int height, int width, float projectionDistance,
                      std::uint8_t* frameBuffer, float* depthBuffer);

    // The span loop on its own, for benchmarks: sets up a surface, buffers and per-pixel
    // gradients of w, s * w and t * w as drawTriangle would. False if the surface is not drawable.
    bool beginSpans(const Image& surface, int colorKey, int height, int width, std::uint8_t* frameBuffer,
                    float* depthBuffer, float wStepX, float swStepX, float twStepX);
    // Pixels xl .. xr - 1 of picture row y (row 0 at the bottom), starting with the given
    // attributes at pixel xl; the part outside the picture is left out.
    void drawSpan(int y, int xl, int xr, float w, float sw, float tw);

private:
    friend class SingleInstance<TextureMapper>;
    TextureMapper() = default;

    // Takes the surface for the spans (texel size from its format, 3 or 4 bytes); false when it
    // is not a Bgr24 or Bgr24Mask image whose every shift-addressed texel exists.
    bool useSurface(const Image& surface);
    // The edge walker: rows fromRow .. toRow - 1 (whole numbers), each followed by a row step.
    void walkRows(float fromRow, float toRow);
    void drawRow(int y);
    // Moves both edges and the left edge's attributes on by a number of rows at once.
    void stepEdges(float rows);
    void span(std::ptrdiff_t pixel, int count, float w, float sw, float tw);
    void spanCopy(std::ptrdiff_t pixel, int count, float w, float sw, float tw);
    void spanDepth(std::ptrdiff_t pixel, int count, float w, float sw, float tw);
    void spanMasked(std::ptrdiff_t pixel, int count, float w, float sw, float tw);
    // The texel that texel column s and row t land on, both clamped to the surface (NaN to 0).
    const std::uint8_t* texelAt(float s, float t) const {
        s = s > 0.0f ? s : 0.0f;
        s = s < lastColumn ? s : lastColumn;
        t = t > 0.0f ? t : 0.0f;
        t = t < lastRow ? t : lastRow;
        const int index = (static_cast<int>(t) << widthShift) + static_cast<int>(s);
        return texels + static_cast<std::ptrdiff_t>(texelBytes) * index;
    }

    std::uint8_t depthTest = 1;
    int colorKey = -1; // of the triangle; not -1 selects the transparent span on a 4-byte surface
    int height = 0;
    int lastPictureRow = 0; // height - 1: picture row Y lies in memory row lastPictureRow - Y
    int width = 0;
    float distance = 0.0f; // projection distance in pixels
    std::array<Vec, 3> positions;
    const Image* surface = nullptr;
    float* depthBuffer = nullptr;
    std::uint8_t* frameBuffer = nullptr;

    std::array<Corner, 3> corners;
    std::array<float, 3> gradientX{}; // change of w, s * w, t * w per pixel to the right
    std::array<float, 3> gradientY{}; // and per picture row upward

    float leftX = 0.0f, leftStep = 0.0f;
    float rightX = 0.0f, rightStep = 0.0f;
    std::array<float, 3> leftAttr{};
    std::array<float, 3> leftAttrStep{};

    bool masked = false;                  // transparent texels are skipped
    const std::uint8_t* texels = nullptr; // the surface's pixels
    int texelBytes = 3;                   // 3 or 4, from the surface's format
    int widthShift = 0;
    float lastColumn = 0.0f; // surface width - 1
    float lastRow = 0.0f;    // surface height - 1
};

} // namespace quarnel
