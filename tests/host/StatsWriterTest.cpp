/*
 * Checks the JSON text that describes one frame: its number, its tick and the camera's state. The
 * tests set camera fields directly on a canvas, without rendering, and then parse or search the
 * resulting line. The file test goes through open, write and close, then compares what it reads
 * back with the lines the static function builds from the same canvas.
 */
#include "host/StatsWriter.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace quarnel {
namespace {

TEST(StatsWriter, ALineHoldsTheFrameTickAndTheCameraExactly) {
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    Camera* camera = canvas->getEngine()->getCamera();
    camera->position.set(1.0f / 3.0f, -64.0f, 1.0e10f);
    camera->heading.set(0.1f, 0.0f, -0.99f);
    camera->viewDirection.set(0.0f, -1.0f, 1.0e-7f);
    camera->currentZone = 7;
    canvas->setMouseLook(true);
    // 4294967295 is the largest 32-bit unsigned tick; formatted as signed it would come out as -1.
    const std::string line = StatsWriter::line(12, 4294967295u, *canvas);
    EXPECT_EQ(line.front(), '{');
    EXPECT_EQ(line.back(), '}');
    EXPECT_EQ(test::statsNumber(line, "frame"), 12.0);
    EXPECT_EQ(test::statsNumber(line, "tick"), 4294967295.0);
    EXPECT_EQ(test::statsNumber(line, "zone"), 7.0);
    EXPECT_EQ(test::statsNumber(line, "visibleTiles"), 0.0);
    EXPECT_NE(line.find("\"mouseLook\":true"), std::string::npos) << line;
    // Nine significant digits give every float back exactly.
    const auto position = test::statsVector(line, "position");
    ASSERT_TRUE(position) << line;
    // The parsed number is only near the float: 1/3 written as 0.333333343 must be narrowed to
    // float before it compares equal.
    EXPECT_EQ(static_cast<float>((*position)[0]), 1.0f / 3.0f);
    EXPECT_EQ(static_cast<float>((*position)[1]), -64.0f);
    EXPECT_EQ(static_cast<float>((*position)[2]), 1.0e10f);
    const auto heading = test::statsVector(line, "heading");
    ASSERT_TRUE(heading);
    EXPECT_EQ(static_cast<float>((*heading)[2]), -0.99f);
    const auto view = test::statsVector(line, "viewDirection");
    ASSERT_TRUE(view);
    EXPECT_EQ(static_cast<float>((*view)[2]), 1.0e-7f);
}

TEST(StatsWriter, NumbersThatJsonCannotHoldBecomeNull) {
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    // JSON has no notation for NaN or the infinities, so one vector covers all three.
    canvas->getEngine()->getCamera()->position.set(std::nanf(""), INFINITY, -INFINITY);
    const std::string line = StatsWriter::line(1, 0, *canvas);
    EXPECT_NE(line.find("\"position\":[null,null,null]"), std::string::npos) << line;
}

TEST(StatsWriter, WritesOneLinePerFrameToAFile) {
    test::TempDir dir;
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    StatsWriter stats;
    std::string error;
    ASSERT_TRUE(stats.open(dir.file("stats.jsonl"), &error)) << error;
    stats.write(1, 10, *canvas);
    stats.write(2, 20, *canvas);
    // Closing comes before reading, so that buffered output has reached the file and a late write
    // error shows here.
    ASSERT_TRUE(stats.close(&error)) << error;
    const std::vector<std::string> lines = test::readLines(dir.file("stats.jsonl"));
    ASSERT_EQ(lines.size(), 2u);
    // The canvas has not changed since the writes, so building the line again must give the same
    // text.
    EXPECT_EQ(lines[0], StatsWriter::line(1, 10, *canvas));
    EXPECT_EQ(lines[1], StatsWriter::line(2, 20, *canvas));
    EXPECT_FALSE(stats.open("/nonexistent-folder/stats.jsonl", &error));
    EXPECT_NE(error.find("/nonexistent-folder"), std::string::npos);
}

} // namespace
} // namespace quarnel
