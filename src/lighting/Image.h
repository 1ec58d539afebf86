// The pixel container shared by textures, cached surfaces and sprites: a format code, the size
// and the storage. Mappers address texel (s, t) as (t << widthShift) + s.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarnel {

class Image {
public:
    // Pixel format codes stored in `format`.
    static constexpr int Indexed8 = 1;  // 1 byte: palette index; has a 768-byte palette
    static constexpr int Bgr24 = 2;     // 3 bytes: blue, green, red
    static constexpr int Bgr24Mask = 3; // 4 bytes: blue, green, red, opacity (1 opaque, 0 transparent)
    static constexpr int Argb32 = 4;    // 4 bytes, as sprites store them
    static constexpr int paletteBytes = 768;
    static constexpr int maxPixelBytes = 0x7FFFFFFF; // storage is addressed with 32-bit ints

    // Bytes per pixel of a format code; 0 for codes without storage.
    static int bytesPerPixel(int format);
    // log2 of the five widths mappers can address by shift (32 ... 512); 0 for any other width.
    static int shiftForWidth(int width);

    // Called once by whoever fills the image (texture and sprite readers, the surface cache).
    // Stores the size and format and allocates zeroed storage for the format. Sizes that are
    // negative or whose storage would exceed maxPixelBytes leave width, height and widthShift 0
    // and allocate no pixels; the result then is false. A second call replaces the storage.
    bool create(int newWidth, int newFormat, int newHeight);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getColorKey() const { return colorKey; }
    void setColorKey(int index) { colorKey = index; }

    // Whether the shift-addressing mappers may draw it: a width of 32 ... 512 and all its
    // width x height pixels present. Other images (e.g. the font) are read by row x width.
    bool isDrawable() const;

    int format = 0;                    // pixel format code; 0 = no storage yet
    int height = 0;                    // rows
    int width = 0;                     // texels per row
    int widthShift = 0;                // log2(width) for 32, 64, 128, 256, 512; 0 otherwise
    int colorKey = -1;                 // palette index drawn as transparent; -1 = none
    std::vector<std::uint8_t> palette; // Indexed8 only: 256 entries of blue, green, red; else empty
    std::vector<std::uint8_t> pixels;  // bytesPerPixel(format) x width x height bytes, row 0 first
};

} // namespace quarnel
