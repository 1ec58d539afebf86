/*
 * Checks how Logging composes, filters and delivers lines, and where its log path comes from. Most
 * tests read the result through a LogCapture that lives as long as the test; one leaves the
 * default sink in place and captures standard error instead. Logging is a shared instance, so a
 * test that changes a switch has to set it back.
 */
#include "base/Logging.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace quarnel {
namespace {

TEST(Logging, ComposesPrefixedLinesWithoutDecoration) {
    test::LogCapture capture;
    Logging::instance()->info("Start calcLightMaps");
    Logging::instance()->error("Zone::load - std::exception Exception");
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0], "INFO: Start calcLightMaps");
    EXPECT_EQ(capture.lines()[1], "ERROR: Zone::load - std::exception Exception");
    EXPECT_EQ(capture.errors().size(), 1u);
}

TEST(Logging, DebugLinesAreDroppedUnlessEnabled) {
    test::LogCapture capture;
    Logging* log = Logging::instance();
    log->debug("Portalfrustum skipped len=0.000000");
    EXPECT_TRUE(capture.lines().empty());
    log->setDebugEnabled(true);
    log->debug("Portalfrustum skipped len=0.000000");
    // Left on, this switch would let debug lines into the captures of later tests.
    log->setDebugEnabled(false);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "DEBUG: Portalfrustum skipped len=0.000000");
}

TEST(Logging, ProblemsKeepSourceAndOffset) {
    test::LogCapture capture;
    Logging::instance()->problem("Zone::load", 1234, "vertex count 7 outside 1 to 4");
    ASSERT_EQ(capture.entries().size(), 1u);
    const LogEntry& entry = capture.entries()[0];
    EXPECT_EQ(entry.level, LogLevel::Error);
    EXPECT_EQ(entry.source, "Zone::load");
    EXPECT_EQ(entry.offset, 1234);
    // The composed line carries source and offset as text, while the entry also keeps them as
    // separate fields.
    EXPECT_EQ(entry.line, "ERROR: Zone::load: vertex count 7 outside 1 to 4 (offset 1234)");
}

TEST(Logging, DefaultSinkWritesOneLinePerMessageToStandardError) {
    Logging* log = Logging::instance();
    ::testing::internal::CaptureStderr();
    log->error("EngineIO::load - std::ios_base::failure Exception");
    log->setInfoEnabled(false);
    log->info("End calcLightMaps");
    log->setInfoEnabled(true);
    log->info("Start calcLightMaps");
    // The line logged while info was off is missing, not delayed until info is on again.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ERROR: EngineIO::load - std::ios_base::failure Exception\nINFO: Start calcLightMaps\n");
}

TEST(Logging, LogPathFollowsTemp) {
    delete Logging::instance(); // the next instance reads TEMP afresh
    setenv("TEMP", "C:\\Temp", 1);
    EXPECT_EQ(Logging::instance()->getLogPath(), "C:\\Temp\\quarnel.txt");
    delete Logging::instance();
    unsetenv("TEMP");
    // Without TEMP the directory part is empty, which leaves the separator and the file name.
    EXPECT_EQ(Logging::instance()->getLogPath(), "\\quarnel.txt");
}

} // namespace
} // namespace quarnel
