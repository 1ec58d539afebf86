// A fixture for tests that run whole frames: a canvas made with the clock source the test
// drives, and levels loaded into it from their writer bytes.
#pragma once

#include "base/TimeSource.h"
#include "base/VirtualTimeSource.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "levelfile/LevelData.h"

#include <gtest/gtest.h>

#include <memory>

namespace quarnel::test {

class CanvasFixture : public ::testing::Test {
protected:
    // The derived fixture's SetUp: installs its clock source (which outlives the test) and makes
    // the canvas.
    void start(TimeSource& source);
    void TearDown() override;

    // Loads the level's bytes through EngineIO and sizes the picture 640 x 400.
    void load(const LevelData& level);
    // Renders `count` frames 10 ms apart on the fixture's virtual clock.
    void frames(VirtualTimeSource& clock, int count);

    std::unique_ptr<Canvas3D> canvas;
    Engine* engine = nullptr; // the canvas's engine once a level is loaded
};

} // namespace quarnel::test
