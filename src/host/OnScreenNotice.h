// The window's short messages over the bottom of the picture (the engine draws them with the
// raster's text mapper): one shown for a second (the screenshot written, the brightness step)
// over a lasting one (paused), which comes back when the short one is over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quarnel {

class OnScreenNotice {
public:
    virtual ~OnScreenNotice() = default;

    // Shows `text` until the counter reaches `until`.
    void flash(std::string text, std::uint64_t until);
    // The message shown when no short one is; empty: none.
    void setLasting(std::string text);
    // At counter `now`: the text to show, when it differs from the one last given out.
    std::optional<std::string> update(std::uint64_t now);

private:
    std::string shortText;
    std::uint64_t shortUntil = 0;
    std::string lasting;
    std::string shown;
};

} // namespace quarnel
