/*
 * Sizes and allocates pixel storage from a format code, and tells whether the result suits drawing
 * by shift.
 */
#include "lighting/Image.h"

namespace quarnel {

int Image::bytesPerPixel(int format) {
    switch (format) {
    case Indexed8:
        return 1;
    case Bgr24:
        return 3;
    case Bgr24Mask:
    case Argb32:
        return 4;
    default:
        return 0;
    }
}

int Image::shiftForWidth(int width) {
    switch (width) {
    case 32:
        return 5;
    case 64:
        return 6;
    case 128:
        return 7;
    case 256:
        return 8;
    case 512:
        return 9;
    default:
        return 0;
    }
}

bool Image::create(int newWidth, int newFormat, int newHeight) {
    const int bpp = bytesPerPixel(newFormat);
    // A format without storage counts as one byte per pixel, so its size still has to pass the
    // limit.
    const std::int64_t bytes = static_cast<std::int64_t>(newWidth) * newHeight * (bpp > 0 ? bpp : 1);
    const bool valid = newWidth >= 0 && newHeight >= 0 && bytes <= maxPixelBytes;
    format = newFormat;
    width = valid ? newWidth : 0;
    height = valid ? newHeight : 0;
    // Uses the stored width, so a refused size gives a shift of 0.
    widthShift = shiftForWidth(width);
    palette.assign(newFormat == Indexed8 ? paletteBytes : 0, 0);
    pixels.assign(valid && bpp > 0 ? static_cast<std::size_t>(bytes) : 0, 0);
    return valid;
}

bool Image::isDrawable() const {
    // The fields are public, so the storage is measured again: 64 x 64 in Bgr24 needs 12288 bytes.
    const int bpp = bytesPerPixel(format);
    return widthShift != 0 && height > 0 && bpp > 0 &&
           pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bpp;
}

} // namespace quarnel
