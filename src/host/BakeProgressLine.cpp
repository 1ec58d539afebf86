// The bake's progress line: the host prints it, the bake only tells how far it is.
#include "host/BakeProgressLine.h"

#include "base/Clock.h"
#include "lighting/LightMapBaker.h"

#include <cstdio>

#include <unistd.h>

namespace quarnel {

BakeProgressLine::BakeProgressLine() {
    // The callbacks capture this, so they must not outlive the object; the destructor replaces
    // them with an empty set.
    LightMapBaker::setProgress({[this](std::size_t tiles) { begin(tiles); },
                                [this](std::size_t done) { update(done); }, [this] { finish(); }});
}

BakeProgressLine::~BakeProgressLine() {
    LightMapBaker::setProgress({});
}

void BakeProgressLine::begin(std::size_t tiles) {
    total = tiles;
    terminal = isatty(STDERR_FILENO) == 1;
    frequency = Clock::frequency();
    start = Clock::counter();
    lastDrawn = 0;
    shown = false;
}

void BakeProgressLine::update(std::size_t done) {
    if (!terminal || frequency == 0) {
        return;
    }
    const std::uint64_t now = Clock::counter();
    // With 1000 counts per second, nothing is drawn before count 1000 after start, and later draws
    // are at least 100 counts apart. lastDrawn matters only once shown is set.
    if (now - start < frequency || (shown && now - lastDrawn < frequency / 10)) {
        return;
    }
    std::fprintf(stderr, "\rBaking light maps: %zu of %zu tiles", done, total);
    std::fflush(stderr);
    shown = true;
    lastDrawn = now;
}

void BakeProgressLine::finish() {
    if (shown) {
        // Prints total as the done figure, because the last update may have been held back by the
        // redraw interval.
        std::fprintf(stderr, "\rBaking light maps: %zu of %zu tiles\n", total, total);
        std::fflush(stderr);
    }
}

} // namespace quarnel
