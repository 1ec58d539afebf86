/*
 * Projects a triangle, sorts its corners by height and fills it row by row with texels of its
 * cached surface. drawTriangle puts buffers, surface, gradients and edges into members; walkRows
 * moves the edges upward, drawRow turns them into a pixel range, and span picks the loop that
 * writes it. As this state is shared, one instance can draw only one triangle at a time.
 * beginSpans must succeed before drawSpan draws, and again after any drawTriangle call. Picture
 * rows count upward from the bottom, while the buffers store the top row first.
 */
#include "raster/TextureMapper.h"

#include "geometry/Triangle.h"
#include "lighting/Image.h"
#include "lighting/SurfaceCache.h"
#include "raster/RasterTarget.h"

#include <cmath>
#include <utility>

namespace quarnel {

bool TextureMapper::useSurface(const Image& source) {
    const int bytes = Image::bytesPerPixel(source.format);
    if ((source.format != Image::Bgr24 && source.format != Image::Bgr24Mask) || source.width <= 0 ||
        source.height <= 0 || source.widthShift < 0 || source.widthShift > 9) {
        return false;
    }
    // The largest index the clamped texel coordinates can form must lie inside the pixels.
    const std::size_t lastIndex = (static_cast<std::size_t>(source.height - 1) << source.widthShift) +
                                  static_cast<std::size_t>(source.width - 1);
    // Rows lie 1 << widthShift texels apart. A 64 x 32 surface with shift 6 has last index (31 <<
    // 6) + 63 = 2047 and needs 2048 * 3 = 6144 bytes in the 3-byte format.
    if ((lastIndex + 1) * static_cast<std::size_t>(bytes) > source.pixels.size()) {
        return false;
    }
    surface = &source;
    texels = source.pixels.data();
    texelBytes = bytes;
    widthShift = source.widthShift;
    lastColumn = static_cast<float>(source.width - 1);
    lastRow = static_cast<float>(source.height - 1);
    // This reads colorKey, so both callers store the new key before they call useSurface.
    masked = colorKey != -1 && source.format == Image::Bgr24Mask;
    return true;
}

bool TextureMapper::beginSpans(const Image& source, int newColorKey, int newHeight, int newWidth,
                               std::uint8_t* newFrameBuffer, float* newDepthBuffer, float wStepX,
                               float swStepX, float twStepX) {
    colorKey = newColorKey;
    height = newHeight;
    lastPictureRow = newHeight - 1;
    width = newWidth;
    frameBuffer = newFrameBuffer;
    depthBuffer = newDepthBuffer;
    gradientX = {wStepX, swStepX, twStepX};
    surface = nullptr;
    return frameBuffer != nullptr && depthBuffer != nullptr && width > 0 && height > 0 && useSurface(source);
}

void TextureMapper::drawSpan(int y, int xl, int xr, float w, float sw, float tw) {
    if (surface == nullptr || y < 0 || y >= height) {
        return;
    }
    if (xl < 0) {
        // The attributes belong to pixel xl; with xl = -3 they move on three steps to fit column
        // 0. Without that the texture would slide sideways at the cut.
        const float skipped = -static_cast<float>(xl);
        w += gradientX[Corner::W] * skipped;
        sw += gradientX[Corner::SW] * skipped;
        tw += gradientX[Corner::TW] * skipped;
        xl = 0;
    }
    xr = xr < width ? xr : width;
    if (xl >= xr) {
        return;
    }
    span(static_cast<std::ptrdiff_t>(lastPictureRow - y) * width + xl, xr - xl, w, sw, tw);
}

void TextureMapper::drawTriangle(const Triangle& triangle, int newHeight, int newWidth,
                                 float projectionDistance, std::uint8_t* newFrameBuffer,
                                 float* newDepthBuffer) {
    // 1. The set-up shared by the edge walker and the span loops.
    colorKey = triangle.colorKey;
    height = newHeight;
    lastPictureRow = newHeight - 1;
    width = newWidth;
    distance = projectionDistance;
    depthBuffer = newDepthBuffer;
    frameBuffer = newFrameBuffer;
    positions = triangle.corners;
    surface = nullptr;
    if (frameBuffer == nullptr || depthBuffer == nullptr || width <= 0 || height <= 0 ||
        !SurfaceCache::exists()) {
        return;
    }

    // 2. The surface; a hit also marks it as used in this frame.
    const Surface* cached = SurfaceCache::instance()->lookup(triangle.surfaceId, triangle.surfaceSlot);
    if (cached == nullptr || !useSurface(cached->texelImage())) {
        surface = nullptr;
        return;
    }

    // 3.-6. Projection, texel coordinates over z, and the half-pixel shift.
    const float halfWidth = static_cast<float>(width / 2);
    const float halfHeight = static_cast<float>(height / 2);
    for (int k = 0; k < 3; ++k) {
        Corner& c = corners[static_cast<std::size_t>(k)];
        const Vec& p = positions[static_cast<std::size_t>(k)];
        const float w = 1.0f / p.z;
        c.x = p.x * (w * distance);
        c.y = p.y * (w * distance);
        c.z = p.z;
        c.x += halfWidth;
        c.y += halfHeight;
        c.attr[Corner::W] = w;
        // Across the picture u and v do not change evenly, but u / z, v / z and 1 / z do, so those
        // are interpolated and the spans divide back.
        c.attr[Corner::SW] = triangle.texCoords[static_cast<std::size_t>(k)].u * w;
        c.attr[Corner::TW] = triangle.texCoords[static_cast<std::size_t>(k)].v * w;
        // The shift makes truncation test pixel centres. A left edge at 10.3 becomes 10.8 and
        // starts at column 10, whose centre 10.5 is inside; one at 10.6 becomes 11.1 and starts at
        // column 11.
        c.x += 0.5f;
        c.y += 0.5f;
        // A corner at or behind the eye, or at infinity, gives no picture point to walk from.
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) {
            surface = nullptr;
            return;
        }
    }

    // 7. Sort by picture row; equal rows keep their order.
    if (corners[0].y > corners[1].y) {
        std::swap(corners[0], corners[1]);
    }
    if (corners[0].y > corners[2].y) {
        std::swap(corners[0], corners[2]);
    }
    if (corners[1].y > corners[2].y) {
        std::swap(corners[1], corners[2]);
    }
    const Corner& c0 = corners[0];
    const Corner& c1 = corners[1];
    const Corner& c2 = corners[2];

    // 8. Gradients over the picture. A collinear projection covers no area: nothing is drawn.
    const float dX1 = c1.x - c0.x;
    const float dY1 = c1.y - c0.y;
    const float dX2 = c2.x - c0.x;
    const float dY2 = c2.y - c0.y;
    const float area = dY1 * dX2 - dX1 * dY2;
    // The sign of area depends on the winding and cancels out in the gradients, so both windings
    // are drawn. A tiny area can make k infinite and a NaN area makes it NaN; the isfinite test
    // catches both.
    const float k = 1.0f / area;
    if (area == 0.0f || !std::isfinite(k)) {
        surface = nullptr;
        return;
    }
    for (int a = 0; a < 3; ++a) {
        const float dA1 = c1.attr[static_cast<std::size_t>(a)] - c0.attr[static_cast<std::size_t>(a)];
        const float dA2 = c2.attr[static_cast<std::size_t>(a)] - c0.attr[static_cast<std::size_t>(a)];
        gradientX[static_cast<std::size_t>(a)] = (dA2 * dY1 - dA1 * dY2) * k;
        gradientY[static_cast<std::size_t>(a)] = (dA1 * dX2 - dA2 * dX1) * k;
    }

    // 9. Edge walk, bottom row first.
    const float y0 = std::trunc(c0.y);
    const float y1 = std::trunc(c1.y);
    const float y2 = std::trunc(c2.y);
    // Columns per row along each edge. A level edge gets 0 instead of a division by zero; it has
    // no rows to walk.
    const float m01 = c1.y > c0.y ? (c1.x - c0.x) / (c1.y - c0.y) : 0.0f;
    const float m02 = c2.y > c0.y ? (c2.x - c0.x) / (c2.y - c0.y) : 0.0f;
    const float m12 = c2.y > c1.y ? (c2.x - c1.x) / (c2.y - c1.y) : 0.0f;
    // If the edge to c1 leans further right than the edge to c2, then c1 lies right of the long
    // edge c0-c2. A level edge has no usable slope, so the next two tests compare the columns of
    // its ends instead.
    bool longEdgeLeft = m01 > m02;
    if (c0.y == c1.y) {
        longEdgeLeft = c1.x > c0.x;
    }
    if (c1.y == c2.y) {
        longEdgeLeft = c1.x > c2.x;
    }
    // Distance from a corner up to the centre of its first row, which lies at y0 + 1 after the
    // half-pixel shift. A corner at 5.3 gives 1 - 0.3 = 0.7, and its edge values are moved on by
    // that much.
    const float p0 = 1.0f - (c0.y - y0);
    const float p1 = 1.0f - (c1.y - y1);

    if (!longEdgeLeft) {
        // The long edge is set once and carries on through both walks; only the left edge is
        // replaced at c1.
        rightX = c0.x + m02 * p0;
        rightStep = m02;
        if (y0 < y1) {
            leftX = c0.x + m01 * p0;
            leftStep = m01;
            for (std::size_t a = 0; a < 3; ++a) {
                // A step up this edge goes one row up and m01 columns to the right, so both
                // gradients contribute.
                leftAttrStep[a] = gradientX[a] * m01 + gradientY[a];
                leftAttr[a] = c0.attr[a] + leftAttrStep[a] * p0;
            }
            walkRows(y0, y1);
        }
        if (y1 < y2) {
            leftX = c1.x + m12 * p1;
            leftStep = m12;
            for (std::size_t a = 0; a < 3; ++a) {
                leftAttrStep[a] = gradientX[a] * m12 + gradientY[a];
                leftAttr[a] = c1.attr[a] + leftAttrStep[a] * p1;
            }
            walkRows(y1, y2);
        }
    } else {
        leftX = c0.x + m02 * p0;
        leftStep = m02;
        for (std::size_t a = 0; a < 3; ++a) {
            // The long edge joins two corners, so its steps follow directly from their difference.
            // c0.y and c2.y differ here, since three level corners have area 0 and were turned
            // away above.
            leftAttrStep[a] = (c0.attr[a] - c2.attr[a]) / (c0.y - c2.y);
            leftAttr[a] = c0.attr[a] + leftAttrStep[a] * p0;
        }
        if (y0 < y1) {
            rightX = c0.x + m01 * p0;
            rightStep = m01;
            walkRows(y0, y1);
        }
        if (y1 < y2) {
            rightX = c1.x + m12 * p1;
            rightStep = m12;
            walkRows(y1, y2);
        }
    }
    surface = nullptr;
}

void TextureMapper::stepEdges(float rows) {
    leftX += leftStep * rows;
    rightX += rightStep * rows;
    for (std::size_t a = 0; a < 3; ++a) {
        leftAttr[a] += leftAttrStep[a] * rows;
    }
}

void TextureMapper::walkRows(float fromRow, float toRow) {
    if (!(fromRow < toRow)) {
        return;
    }
    // Rows below the picture are stepped over in one go; rows above it end the walk, since
    // every later row lies above them too.
    if (fromRow < 0.0f) {
        // Rows -100 to -20 move the edges on by 80 and draw nothing, but leave the long edge where
        // the next walk needs it. Rows -100 to 50 move them on by 100 and start drawing at row 0.
        const float skipTo = toRow < 0.0f ? toRow : 0.0f;
        stepEdges(skipTo - fromRow);
        fromRow = skipTo;
    }
    const float pictureRows = static_cast<float>(height);
    // Cut while still a float, because a far corner can lie beyond the range of int.
    if (toRow > pictureRows) {
        toRow = pictureRows;
    }
    if (!(fromRow < toRow)) {
        return;
    }
    const int end = static_cast<int>(toRow);
    for (int y = static_cast<int>(fromRow); y < end; ++y) {
        drawRow(y);
        leftX += leftStep;
        rightX += rightStep;
        for (std::size_t a = 0; a < 3; ++a) {
            leftAttr[a] += leftAttrStep[a];
        }
    }
}

void TextureMapper::drawRow(int y) {
    const float xl = std::trunc(leftX);
    const float xr = std::trunc(rightX);
    if (!(xl < xr)) {
        return;
    }
    // leftAttr holds for the point on the edge, not for the pixel. With leftX = 10.8 the shifted
    // centre of column 10 is at 11, so the attributes move on by 0.2.
    const float q = 1.0f - (leftX - xl);
    float w = leftAttr[Corner::W] + gradientX[Corner::W] * q;
    float sw = leftAttr[Corner::SW] + gradientX[Corner::SW] * q;
    float tw = leftAttr[Corner::TW] + gradientX[Corner::TW] * q;
    float from = xl;
    float to = xr;
    // Pixels left of the picture are stepped over in one go, the rest is cut at its right edge.
    if (from < 0.0f) {
        w += gradientX[Corner::W] * -from;
        sw += gradientX[Corner::SW] * -from;
        tw += gradientX[Corner::TW] * -from;
        from = 0.0f;
    }
    const float pictureColumns = static_cast<float>(width);
    if (to > pictureColumns) {
        to = pictureColumns;
    }
    if (!(from < to)) {
        return;
    }
    const int first = static_cast<int>(from);
    span(static_cast<std::ptrdiff_t>(lastPictureRow - y) * width + first, static_cast<int>(to) - first, w, sw,
         tw);
}

void TextureMapper::span(std::ptrdiff_t pixel, int count, float w, float sw, float tw) {
    if (depthTest == 0) {
        spanCopy(pixel, count, w, sw, tw);
    } else if (masked) {
        spanMasked(pixel, count, w, sw, tw);
    } else {
        spanDepth(pixel, count, w, sw, tw);
    }
}

// The sky box's span: no depth test; a transparent texel is copied like any other.
void TextureMapper::spanCopy(std::ptrdiff_t pixel, int count, float w, float sw, float tw) {
    std::uint8_t* out = frameBuffer + RasterTarget::frameBytes * pixel;
    const float wStep = gradientX[Corner::W];
    const float swStep = gradientX[Corner::SW];
    const float twStep = gradientX[Corner::TW];
    for (int i = 0; i < count; ++i) {
        // Halfway between z = 1 and z = 3, w is 2/3 and z is 1.5, not 2. With texel columns 0 and
        // 30 at those ends, sw is 5 there and the column 7.5.
        const float z = 1.0f / w;
        const std::uint8_t* texel = texelAt(z * sw, z * tw);
        out[0] = texel[0];
        out[1] = texel[1];
        out[2] = texel[2];
        out += RasterTarget::frameBytes;
        w += wStep;
        sw += swStep;
        tw += twStep;
    }
}

// Opaque surfaces: a texel at the depth already stored is drawn; NaN depths are not.
void TextureMapper::spanDepth(std::ptrdiff_t pixel, int count, float w, float sw, float tw) {
    std::uint8_t* out = frameBuffer + RasterTarget::frameBytes * pixel;
    float* depth = depthBuffer + pixel;
    const float wStep = gradientX[Corner::W];
    const float swStep = gradientX[Corner::SW];
    const float twStep = gradientX[Corner::TW];
    for (int i = 0; i < count; ++i) {
        const float z = 1.0f / w;
        // The buffer holds eye-space z, smaller meaning nearer. On a tie the later triangle wins.
        if (depth[i] >= z) {
            depth[i] = z;
            const std::uint8_t* texel = texelAt(z * sw, z * tw);
            out[0] = texel[0];
            out[1] = texel[1];
            out[2] = texel[2];
        }
        out += RasterTarget::frameBytes;
        w += wStep;
        sw += swStep;
        tw += twStep;
    }
}

// Colour-keyed surfaces: a texel whose fourth byte is not 1 changes neither buffer.
void TextureMapper::spanMasked(std::ptrdiff_t pixel, int count, float w, float sw, float tw) {
    std::uint8_t* out = frameBuffer + RasterTarget::frameBytes * pixel;
    float* depth = depthBuffer + pixel;
    const float wStep = gradientX[Corner::W];
    const float swStep = gradientX[Corner::SW];
    const float twStep = gradientX[Corner::TW];
    for (int i = 0; i < count; ++i) {
        const float z = 1.0f / w;
        if (depth[i] >= z) {
            const std::uint8_t* texel = texelAt(z * sw, z * tw);
            // The depth is stored only after this test; stored earlier, the gaps in the texture
            // would hide whatever is drawn behind them later.
            if (texel[3] == 1) {
                depth[i] = z;
                out[0] = texel[0];
                out[1] = texel[1];
                out[2] = texel[2];
            }
        }
        out += RasterTarget::frameBytes;
        w += wStep;
        sw += swStep;
        tw += twStep;
    }
}

} // namespace quarnel
