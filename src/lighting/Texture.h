// A palette texture of the level: its file record and its shifting, which moves the texels one
// place per trigger firing so that a surface seems to flow. The font is a texture too.
#pragma once

#include "animation/Trigger.h"
#include "lighting/Image.h"

#include <cstddef>
#include <cstdint>

namespace quarnel {

class DataInputStream;

class Texture : public Image {
public:
    // Shift modes, as tiles name them in their shiftMode.
    static constexpr int ShiftLeft = 1;
    static constexpr int ShiftRight = 2;
    static constexpr int ShiftUp = 3; // mode 4 shifts up as well
    static constexpr int shiftPeriodMs = 10;
    static constexpr std::size_t shiftRowBytes = 512; // row buffer of the upward shift

    // Made by the material manager and the text mapper; the shift trigger starts now.
    Texture();
    virtual ~Texture() = default;

    // Reads one texture record (width, height, colour key, red, green and blue planes, texels).
    // Never throws: a failed read is logged, the texture keeps what was read. Bad sizes are
    // logged as problems and mended to what the stream still holds (whole rows), so
    // pixels.size() is always width x height.
    void load(DataInputStream& in);

    // Called by the engine once per frame for each visible tile with a shiftMode; moves the
    // texels one place only when shiftTrigger fires. Does nothing on textures that are not
    // drawable (wrong width, no texels), so the row buffer can never be overrun.
    void shift(int mode);

    // Changes whenever the texels may have changed (made, loaded, shifted), and no two textures
    // share a value: surfaces made at one revision may share their texels (surface cache).
    std::uint64_t getRevision() const { return revision; }

    Trigger shiftTrigger; // 10 ms: a texture shown on several tiles still moves once per period

private:
    std::uint64_t revision; // from one process-wide count
};

} // namespace quarnel
