/*
 * Gives frame tests a canvas on a clock they control: start() must come before load(), which
 * resizes that canvas and then sets the engine pointer.
 */
#include "CanvasFixture.h"

#include "base/Clock.h"
#include "engine/EngineIO.h"
#include "support/TestLevels.h"

#include <cstdint>
#include <vector>

namespace quarnel::test {

void CanvasFixture::start(TimeSource& source) {
    Clock::setSource(&source);
    canvas.reset(Canvas3D::instance());
}

void CanvasFixture::TearDown() {
    // The canvas goes first, while the clock source it ran on is still installed.
    canvas.reset();
    Clock::setSource(nullptr);
}

void CanvasFixture::load(const LevelData& level) {
    const std::vector<std::uint8_t> bytes = bytesOf(level);
    ASSERT_TRUE(EngineIO::instance()->load(bytes.data(), bytes.size()));
    canvas->resize(640, 400);
    engine = canvas->getEngine();
}

void CanvasFixture::frames(VirtualTimeSource& clock, int count) {
    for (int i = 0; i < count; ++i) {
        clock.advanceMs(10);
        canvas->renderFrame();
    }
}

} // namespace quarnel::test
