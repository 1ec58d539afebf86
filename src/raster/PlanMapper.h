// The plan's rasterizer: lines and filled squares in whole pixels over the finished picture, in
// exact integer arithmetic, so every host draws the same bytes. Where the lines come from (the
// level's plan, scaled to the picture) is the engine's.
#pragma once

#include <cstdint>
#include <span>

namespace quarnel {

class PlanMapper {
public:
    // A colour of the frame buffer's byte order: blue, green, red.
    struct Colour {
        std::uint8_t b = 0;
        std::uint8_t g = 0;
        std::uint8_t r = 0;
    };
    // A line from pixel (x0, y0) to pixel (x1, y1), both ends drawn.
    struct Line {
        std::int32_t x0 = 0;
        std::int32_t y0 = 0;
        std::int32_t x1 = 0;
        std::int32_t y1 = 0;
        Colour colour;
    };
    // A filled square of side 2 x half + 1 around pixel (x, y).
    struct Square {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t half = 0;
        Colour colour;
    };
    // An end further than this outside the picture is pulled in along the line toward the other,
    // so a line's work stays bounded whatever the coordinates; a line with both ends that far out
    // is left out (the plan's lines have an end on the plan, inside the picture).
    static constexpr std::int32_t Reach = 1 << 14;

    virtual ~PlanMapper() = default;

    // The lines, then the squares, in list order, into a frame buffer of width x height pixels of
    // 3 bytes (rows top first); pixels outside it are left out.
    static void draw(std::uint8_t* frameBuffer, int width, int height, std::span<const Line> lines,
                     std::span<const Square> squares);
    // One line (Bresenham's, from its first end).
    static void drawLine(std::uint8_t* frameBuffer, int width, int height, const Line& line);
    // One square.
    static void fillSquare(std::uint8_t* frameBuffer, int width, int height, const Square& square);
};

} // namespace quarnel
