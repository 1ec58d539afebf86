// Reduces a true-colour picture to the 256-colour palette of a texture by median cut: the colour
// space is split box by box where the error is largest, each box becomes one palette entry and
// every pixel takes the nearest entry. Pictures with at most that many colours keep them exactly.
#pragma once

#include "mapc/pictures/Picture.h"

namespace quarnel::mapc {

class Quantiser {
public:
    virtual ~Quantiser() = default;

    struct Result {
        IndexedPicture picture;
        int colorKey = -1; // 0 when transparent pixels were found: entry 0 then stands for them
    };

    // Textures and the font from true-colour sources. Pixels with opacity below 128 are
    // transparent when keyTransparent is set; they all get entry 0, the others share entries 1
    // to 255. Otherwise opacity is ignored and all 256 entries are used. Deterministic.
    static Result quantise(const Picture& picture, bool keyTransparent);
};

} // namespace quarnel::mapc
