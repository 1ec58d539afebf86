// The window's F12: the picture as the next free quarnel-NNNN.png in the working folder, never
// overwriting an earlier one, and never left half-written under its final name.
#pragma once

#include "host/NumberedFile.h"

#include <ostream>
#include <string>

namespace quarnel {

class Canvas3D;

class Screenshots {
public:
    // Writes the canvas's picture (it must have been sized). True with the file's path in `path`;
    // false with the reason in `error` (and `path` the file that failed, or empty when none could
    // be made).
    bool save(const Canvas3D& canvas, std::string& path, std::string& error);
    // The same, said on err; returns what the player is told ("Saved quarnel-0001.png", or why
    // not); empty before the canvas is sized.
    std::string save(const Canvas3D& canvas, std::ostream& err);

private:
    NumberedFile files{"", "quarnel-", ".png"};
};

} // namespace quarnel
