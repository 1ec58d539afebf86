// Writes the frame buffer as an 8-bit RGB PNG: screenshots of the headless mode and of F12.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quarnel {

class PngWriter {
public:
    virtual ~PngWriter() = default;

    // Writes width x height pixels of blue, green, red bytes (rows top first, `stride` bytes apart)
    // to the file at path. On failure returns false and, when error is given, says why.
    static bool write(const std::string& path, const std::uint8_t* bgr, int width, int height, int stride,
                      std::string* error);
    // Same into an already open file (for numbered screenshots made exclusively); does not close it.
    static bool write(std::FILE* file, const std::uint8_t* bgr, int width, int height, int stride,
                      std::string* error);
};

} // namespace quarnel
