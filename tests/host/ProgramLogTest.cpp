// What the program tells on the terminal and what it keeps in its log file: progress lines in the
// file only, and a level file that cannot be loaded told in words, once, with where it went wrong.
#include "HostTestSupport.h"

#include "host/ExitStatus.h"
#include "support/LevelCuts.h"
#include "support/TestLevels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace quarnel {
namespace {

// How many lines of the text hold the piece.
std::size_t linesWith(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        count += line.find(piece) != std::string::npos ? 1 : 0;
    }
    return count;
}

TEST(ProgramLog, ANormalRunKeepsItsProgressLinesInTheLogFileAndOffTheTerminal) {
    test::TempDir dir;
    test::writeLevel(test::testLevel(), dir.file("level.dat"));
    const test::RunResult run =
        test::runProgram({"--headless", dir.file("level.dat")}, dir.path(), {{"TEMP", dir.path()}});
    ASSERT_EQ(run.status, ExitNormal) << run.err;
    EXPECT_EQ(linesWith(run.err, "INFO: "), 0u) << run.err;
    const std::string log = test::readFile(dir.file("quarnel.txt"));
    EXPECT_EQ(linesWith(log, "INFO: Start calcLightMaps"), 1u) << log;
    EXPECT_EQ(linesWith(log, "INFO: End calcLightMaps"), 1u) << log;
}

TEST(ProgramLog, ALevelFileThatCannotBeLoadedIsToldInWordsOnce) {
    test::TempDir dir;
    const std::vector<std::uint8_t> whole = test::bytesOf(test::testLevel());
    std::vector<std::uint8_t> random(5000);
    std::uint32_t state = 7;
    for (std::uint8_t& byte : random) {
        state = state * 214013u + 2531011u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    const auto cutAt = [&whole](std::size_t length) {
        return std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    };
    const std::size_t inFont = whole.size() - 100;
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        int status;
        std::string line; // the line, after the file's path, that says what is wrong
    };
    const Case cases[] = {
        {"random.dat", random, ExitBadLevel,
         ": not a level file: its first bytes are not the magic number 721963"},
        {"empty.dat", {}, ExitBadLevel, ": not a level file: it is empty"},
        // Header, texture count, the first texture's size, colour key and palette take 792 bytes.
        {"cut.dat", cutAt(802), ExitBadLevel, ": cut short in section materials at byte 802"},
        // Cut in the last section, the level still plays, and the log says where it ends.
        {"font.dat", cutAt(inFont), ExitNormal,
         "the level is cut short in section font at byte " + std::to_string(inFont)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(dir.file(c.name), std::string(c.bytes.begin(), c.bytes.end()));
        const test::RunResult run =
            test::runProgram({"--headless", dir.file(c.name)}, dir.path(), {{"TEMP", dir.path()}});
        ASSERT_EQ(run.status, c.status) << run.err;
        if (c.status == ExitBadLevel) {
            EXPECT_EQ(linesWith(run.err, "Level could not be loaded: " + dir.file(c.name) + c.line), 1u)
                << run.err;
        }
        EXPECT_EQ(linesWith(run.err, c.line), 1u) << run.err;
        EXPECT_EQ(linesWith(run.err, "Exception"), 0u) << run.err; // no reader's bare exception line
    }
}

// The demo cut short anywhere: the terminal holds one line, the reason, in the refusal of a level
// that cannot be loaded or as the one problem of a level that loads all the same.
TEST(ProgramLog, TheDemoCutShortAnywhereIsToldInOneLine) {
    test::TempDir dir;
    std::string error;
    const test::CutLevel demo = test::cutsOfFile(QUARNEL_DEMO_MAP, error);
    ASSERT_GE(demo.cuts.size(), 11u) << error;
    for (const test::LevelCut& cut : demo.cuts) {
        SCOPED_TRACE(cut.failure);
        const std::string path = dir.file("cut.dat");
        const std::vector<std::uint8_t> kept = demo.kept(cut);
        test::writeFile(path, std::string(kept.begin(), kept.end()));
        const test::RunResult run =
            test::runProgram({"--headless", "--frames", "1", path}, dir.path(), {{"TEMP", dir.path()}});
        EXPECT_EQ(run.status, cut.loads ? ExitNormal : ExitBadLevel);
        EXPECT_EQ(run.err, cut.loads ? "ERROR: EngineIO::load: " + cut.loadedLine() + " (offset " +
                                           std::to_string(cut.length) + ")\n"
                                     : "Level could not be loaded: " + path + ": " + cut.failure + "\n");
    }
}

} // namespace
} // namespace quarnel
