#include "raster/SpriteMapper.h"

#include "effects/Partikel.h"
#include "effects/Sprite.h"
#include "raster/RasterTarget.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace quarnel {

namespace {

constexpr int spriteBytes = 4; // opacity, red, green, blue
constexpr float inverse255 = 1.0f / 255.0f;
// Screen coordinates are clamped to this before they become integers, so that the conversion
// cannot overflow and differences of two of them still fit an int.
constexpr float coordinateLimit = 1.0e9f;

// byte / 255 for every byte value, divided exactly as the blend would divide it.
constexpr std::array<float, 256> byteFractions = [] {
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] = static_cast<float>(i) / 255.0f;
    }
    return table;
}();

// A screen coordinate truncated toward zero; false for NaN.
bool toPixel(float value, int& pixel) {
    if (value != value) {
        return false;
    }
    pixel = static_cast<int>(std::clamp(value, -coordinateLimit, coordinateLimit));
    return true;
}

// The texel coordinate after `count` steps from 0, summed step by step as the plain loop does.
float stepsFromStart(float step, int count) {
    if (count > SpriteMapper::maxSummedSteps) {
        return step * static_cast<float>(count);
    }
    float coordinate = 0.0f;
    for (int i = 0; i < count; ++i) {
        coordinate += step;
    }
    return coordinate;
}

// The texel row or column a coordinate lands on, the last one for coordinates past the sprite.
int texelIndex(float coordinate, int size) {
    return coordinate < static_cast<float>(size) ? static_cast<int>(coordinate) : size - 1;
}

// new = ((sprite / 255) x alpha + (old / 255) x (1 - alpha)) x 255, truncated.
std::uint8_t blendChannel(std::uint8_t sprite, std::uint8_t old, float alpha, float keep) {
    const float value = (byteFractions[sprite] * alpha + byteFractions[old] * keep) * 255.0f;
    return static_cast<std::uint8_t>(static_cast<int>(value));
}

// Blends one sprite pixel (opacity, red, green, blue) into one frame pixel (blue, green, red).
void blendPixel(std::uint8_t* pixel, const std::uint8_t* texel, float opacity) {
    if (texel[0] == 0) {
        return;
    }
    const float alpha = static_cast<float>(texel[0]) * inverse255 * opacity;
    const float keep = 1.0f - alpha;
    pixel[0] = blendChannel(texel[3], pixel[0], alpha, keep);
    pixel[1] = blendChannel(texel[2], pixel[1], alpha, keep);
    pixel[2] = blendChannel(texel[1], pixel[2], alpha, keep);
}

} // namespace

bool SpriteMapper::prepare(std::uint8_t* frame, const float* depth, Partikel& particle, int width, int height,
                           Quad& quad) {
    frameBuffer = frame;
    depthBuffer = depth;
    if (frame == nullptr || depth == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    quad.depth = particle.eyePosition.z;
    if (!(quad.depth >= 0.0f)) { // behind the eye, or no depth at all
        return false;
    }
    if (!particle.isAlive()) {
        return false;
    }
    quad.sprite = particle.advanceImage();
    if (quad.sprite == nullptr || !quad.sprite->hasPixels()) {
        return false;
    }

    const float halfWidth = static_cast<float>(width / 2);
    const float halfHeight = static_cast<float>(height / 2);
    const ScreenPoint& topLeft = particle.corners[0];
    const ScreenPoint& bottomRight = particle.corners[2];
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!toPixel(topLeft.x + halfWidth, x0) || !toPixel(bottomRight.x + halfWidth, x1) ||
        !toPixel(topLeft.y + halfHeight, y0) || !toPixel(bottomRight.y + halfHeight, y1)) {
        return false;
    }
    quad.left = x0;
    quad.right = x1;
    quad.top = height - y0;
    quad.bottom = height - y1;
    if (quad.right <= quad.left || quad.bottom <= quad.top) {
        return false; // no pixel to visit
    }
    quad.step = static_cast<float>(quad.sprite->width) / static_cast<float>(quad.right - quad.left);

    quad.opacity = 1.0f;
    if (particle.fade == 1) {
        // Past the end of its life a particle is fully faded, not blended with negative weight.
        quad.opacity = std::max(0.0f, 1.0f - particle.lifeFraction());
    }
    return true;
}

void SpriteMapper::drawSprite(std::uint8_t* frame, const float* depth, Partikel& particle, int width,
                              int height) {
    Quad quad;
    if (!prepare(frame, depth, particle, width, height, quad)) {
        return;
    }
    drawRows(quad, frame, depth, width, height, RowBand{});
}

void SpriteMapper::drawRows(const Quad& quad, std::uint8_t* frame, const float* depth, int width, int height,
                            RowBand band) {
    const int rowBegin = std::max(quad.top, 0);
    const int rowEnd = std::min(quad.bottom, height);
    const int columnBegin = std::max(quad.left, 0);
    const int columnEnd = std::min(quad.right, width);
    if (rowBegin >= rowEnd || columnBegin >= columnEnd) {
        return;
    }
    const Sprite& sprite = *quad.sprite;
    const std::uint8_t* texels = sprite.pixels.data();
    const float step = quad.step;
    const float d = quad.depth;
    // The texel coordinates of the first visited column and row carry the steps of the ones cut off;
    // every row's v is the same sum of steps whichever rows a band draws.
    const float uBegin = stepsFromStart(step, columnBegin - quad.left);
    float v = stepsFromStart(step, rowBegin - quad.top);
    for (int r = rowBegin; r < rowEnd; ++r, v += step) {
        if (!band.holds(r)) {
            continue;
        }
        const std::size_t rowStart = static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        const std::uint8_t* texelRow = texels + static_cast<std::size_t>(texelIndex(v, sprite.height)) *
                                                    static_cast<std::size_t>(sprite.width) * spriteBytes;
        std::uint8_t* pixel = frame + (rowStart + static_cast<std::size_t>(columnBegin)) * RasterTarget::frameBytes;
        const float* depthEntry = depth + rowStart + static_cast<std::size_t>(columnBegin);
        float u = uBegin;
        for (int c = columnBegin; c < columnEnd; ++c) {
            if (!(d > *depthEntry)) {
                const std::uint8_t* texel =
                    texelRow + static_cast<std::size_t>(texelIndex(u, sprite.width)) * spriteBytes;
                blendPixel(pixel, texel, quad.opacity);
            }
            pixel += RasterTarget::frameBytes;
            ++depthEntry;
            u += step;
        }
    }
}

void SpriteMapper::drawSpriteReference(std::uint8_t* frame, const float* depth, Partikel& particle, int width,
                                       int height) {
    Quad quad;
    if (!prepare(frame, depth, particle, width, height, quad)) {
        return;
    }
    const Sprite& sprite = *quad.sprite;
    float v = 0.0f;
    for (int r = quad.top; r < quad.bottom; ++r, v += quad.step) {
        float u = 0.0f;
        for (int c = quad.left; c < quad.right; ++c, u += quad.step) {
            if (c < 0 || c >= width || r < 0 || r >= height) {
                continue;
            }
            const std::size_t index =
                static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c);
            if (quad.depth > depthBuffer[index]) {
                continue;
            }
            const int row = texelIndex(v, sprite.height);
            const int column = texelIndex(u, sprite.width);
            const std::uint8_t* texel = sprite.pixels.data() + (static_cast<std::size_t>(row) *
                                                                    static_cast<std::size_t>(sprite.width) +
                                                                static_cast<std::size_t>(column)) *
                                                                   spriteBytes;
            blendPixel(frameBuffer + index * RasterTarget::frameBytes, texel, quad.opacity);
        }
    }
}

} // namespace quarnel
