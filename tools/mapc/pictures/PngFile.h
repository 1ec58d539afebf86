// Reads and writes PNG files through libpng: palette PNGs keep their palette and indices exactly,
// every other kind is read as 8-bit red, green, blue, opacity.
#pragma once

#include "mapc/pictures/Picture.h"

#include <cstdio>
#include <string>

namespace quarnel::mapc {

// The largest picture a reader takes, checked from the header before anything is decoded; what
// names the picture in the message ("a texture").
struct PngLimits {
    int maxWidth = 8192;
    int maxHeight = 8192;
    const char* what = "a picture";
};

class PngFile {
public:
    virtual ~PngFile() = default;

    // What read() found: a palette picture (indexed) or a true-colour one (picture).
    struct Contents {
        bool isIndexed = false;
        IndexedPicture indexed;
        Picture picture;
    };

    using Limits = PngLimits;

    // The level compiler, for textures, sprites and the font: a regular file only. False with a
    // reason on failure.
    static bool read(const std::string& path, Contents& contents, std::string* error,
                     const Limits& limits = PngLimits{});
    // The same from an open file (the fuzz target reads from memory); name is used in messages.
    static bool read(std::FILE* file, const std::string& name, Contents& contents, std::string* error,
                     const Limits& limits);
    // Writes all 256 palette entries and the indices as an 8-bit palette PNG (the decompiler).
    static bool writeIndexed(const std::string& path, const IndexedPicture& picture, std::string* error);
    // Writes an 8-bit red, green, blue, opacity PNG.
    static bool writeRgba(const std::string& path, const Picture& picture, std::string* error);
};

} // namespace quarnel::mapc
