// A particle picture: an Argb32 image whose pixels are opacity, red, green, blue, rows top
// first, addressed as (row * width + column) * 4, so any width is allowed.
#pragma once

#include "lighting/Image.h"

namespace quarnel {

class DataInputStream;

class Sprite : public Image {
public:
    Sprite() = default;
    virtual ~Sprite() = default;

    // Reads one sprite record: width, height, then the pixel bytes.
    // Catches and logs every failure; a sprite whose size is unusable keeps no pixels.
    void load(DataInputStream& stream);

    // Whether every one of its width x height pixels is present; particles only show such sprites.
    bool hasPixels() const;
};

} // namespace quarnel
