// The light-map bake's progress line on standard error: shown only on a terminal, and only once
// the bake has run about a second, redrawn at most ten times a second.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarnel {

class BakeProgressLine {
public:
    // LevelLoader, around the load: the bakes while this object lives report to it.
    BakeProgressLine();
    virtual ~BakeProgressLine();
    BakeProgressLine(const BakeProgressLine&) = delete;
    BakeProgressLine& operator=(const BakeProgressLine&) = delete;

private:
    // The bake's progress calls, on the thread that bakes.
    void begin(std::size_t tiles);
    void update(std::size_t done);
    void finish();

    std::size_t total = 0;
    bool terminal = false;
    std::uint64_t frequency = 0;
    std::uint64_t start = 0;
    std::uint64_t lastDrawn = 0;
    bool shown = false; // a line is on the terminal and wants its final newline
};

} // namespace quarnel
