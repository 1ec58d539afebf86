// Lines step one pixel at a time along their longer axis with an integer error term; ends far
// outside the picture are pulled in first, exactly, so the steps stay few.
#include "raster/PlanMapper.h"

#include <algorithm>
#include <cstdlib>

namespace quarnel {

namespace {

void put(std::uint8_t* frameBuffer, int width, int height, std::int64_t x, std::int64_t y,
         PlanMapper::Colour colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return;
    }
    std::uint8_t* pixel = frameBuffer + (y * width + x) * 3;
    pixel[0] = colour.b;
    pixel[1] = colour.g;
    pixel[2] = colour.r;
}

// The end b moved toward a along the line until both its coordinates lie within +-limit (a is
// within already), in integers: b - (b - a) * over / span, rounded toward a.
void pullIn(std::int64_t ax, std::int64_t ay, std::int64_t& bx, std::int64_t& by, std::int64_t limit) {
    const auto pull = [&](std::int64_t& along, std::int64_t& other, std::int64_t a, std::int64_t aOther) {
        if (along > limit || along < -limit) {
            const std::int64_t target = along > limit ? limit : -limit;
            const std::int64_t span = along - a;
            other = aOther + (other - aOther) * (target - a) / span;
            along = target;
        }
    };
    pull(bx, by, ax, ay);
    pull(by, bx, ay, ax);
}

} // namespace

void PlanMapper::drawLine(std::uint8_t* frameBuffer, int width, int height, const Line& line) {
    if (frameBuffer == nullptr || width <= 0 || height <= 0) {
        return;
    }
    std::int64_t x0 = line.x0;
    std::int64_t y0 = line.y0;
    std::int64_t x1 = line.x1;
    std::int64_t y1 = line.y1;
    const std::int64_t limit = Reach;
    const auto inside = [&](std::int64_t x, std::int64_t y) {
        return x >= -limit && x <= limit && y >= -limit && y <= limit;
    };
    if (!inside(x0, y0) && !inside(x1, y1)) {
        return; // both ends far away: the plan never draws such a line across the picture
    }
    if (!inside(x0, y0)) {
        pullIn(x1, y1, x0, y0, limit);
    } else if (!inside(x1, y1)) {
        pullIn(x0, y0, x1, y1, limit);
    }
    const std::int64_t dx = std::abs(x1 - x0);
    const std::int64_t dy = -std::abs(y1 - y0);
    const std::int64_t sx = x0 < x1 ? 1 : -1;
    const std::int64_t sy = y0 < y1 ? 1 : -1;
    std::int64_t error = dx + dy;
    for (;;) {
        put(frameBuffer, width, height, x0, y0, line.colour);
        if (x0 == x1 && y0 == y1) {
            break;
        }
        const std::int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void PlanMapper::fillSquare(std::uint8_t* frameBuffer, int width, int height, const Square& square) {
    if (frameBuffer == nullptr || width <= 0 || height <= 0 || square.half < 0) {
        return;
    }
    const std::int64_t left = std::max<std::int64_t>(std::int64_t{square.x} - square.half, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{square.x} + square.half, width - 1);
    const std::int64_t top = std::max<std::int64_t>(std::int64_t{square.y} - square.half, 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{square.y} + square.half, height - 1);
    for (std::int64_t y = top; y <= bottom; ++y) {
        for (std::int64_t x = left; x <= right; ++x) {
            put(frameBuffer, width, height, x, y, square.colour);
        }
    }
}

void PlanMapper::draw(std::uint8_t* frameBuffer, int width, int height, std::span<const Line> lines,
                      std::span<const Square> squares) {
    for (const Line& line : lines) {
        drawLine(frameBuffer, width, height, line);
    }
    for (const Square& square : squares) {
        fillSquare(frameBuffer, width, height, square);
    }
}

} // namespace quarnel
