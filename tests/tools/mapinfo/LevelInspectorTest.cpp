/*
 * Level files are written to a temporary directory, inspected, and then judged by four things: the
 * result of inspect(), the exit status, the list of problems and the text of report() and json().
 * Sound levels, damaged ones, level sources and files that are no level at all go the same way.
 * The exit status sums up the outcome: 0 for a level without problems, 1 for one that was read but
 * has problems, 2 for one that cannot be loaded. Since inspect() fills the inspector, it has to
 * run before anything else is asked of it.
 */
#include "mapinfo/LevelInspector.h"

#include "levelfile/MapWriter.h"
#include "support/LevelCuts.h"
#include "support/TempDir.h"
#include "support/TestLevels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quarnel::tools {
namespace {

// Gives each test its own directory, so equal file names such as broken.dat in two tests do not
// meet.
class LevelInspectorTest : public ::testing::Test {
protected:
    test::TempDir dir;

    // Returns the path of the new file, ready to hand to inspect(). The stream is a temporary that
    // is destroyed at the end of its statement, which flushes and closes the file before the path
    // is returned; a named stream would still be open then.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string path = dir.file(name);
        // Binary mode keeps a byte of value 10 from being expanded to two on platforms that
        // translate line ends, which would shift the offsets that follow.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

TEST_F(LevelInspectorTest, ASoundLevelIsDescribedWithoutProblems) {
    LevelInspector inspector;
    ASSERT_TRUE(inspector.inspect(write("full.dat", test::bytesOf(test::fullLevel()))));
    EXPECT_EQ(inspector.exitStatus(), 0);
    std::string report = inspector.report();
    // Zone 1 has 7 tiles and zone 2 has 6, which makes the 13 here.
    EXPECT_NE(report.find("Zones: 2 with 13 tiles"), std::string::npos) << report;
    EXPECT_NE(report.find("zone 1: 7 tiles, 1 floor, 5 walls, 1 portal"), std::string::npos) << report;
    // The line end is part of the search: a portal with a bad target has a remark after the zone
    // number, and that must not appear here.
    EXPECT_NE(report.find("portal to zone 2\n"), std::string::npos);
    EXPECT_NE(report.find("kind 30 (tumbling object)"), std::string::npos);
    EXPECT_NE(report.find("Problems: 0"), std::string::npos);

    std::string json = inspector.json();
    // The sections are looked for by key alone, but the problems with their brackets, so that the
    // list has to be empty.
    for (const char* key :
         {"\"textures\":", "\"materials\":", "\"zones\":", "\"camera\":", "\"lights\":", "\"sky\":",
          "\"animations\":", "\"sprites\":", "\"systems\":", "\"font\":", "\"problems\":[]"}) {
        EXPECT_NE(json.find(key), std::string::npos) << key;
    }
    EXPECT_NE(json.find("\"kind\":3,\"material\":0,\"zone\":1,\"target\":2"), std::string::npos);
    EXPECT_NE(json.find("[768,0,256,1,1]"), std::string::npos);
}

// Whether an inspector reported a problem in the section whose message contains the text.
bool has(const LevelInspector& from, const std::string& section, const std::string& text, bool withOffset) {
    for (const Problem& p : from.getProblems()) {
        if (p.section == section && p.message.find(text) != std::string::npos &&
            (p.offset >= 0) == withOffset) {
            return true;
        }
    }
    return false;
}

TEST_F(LevelInspectorTest, ADamagedLevelNamesItsProblemsWithSectionAndOffset) {
    {
        LevelData level = test::fullLevel();
        level.zones[0].tiles.back().targetZone = 99;          // a portal into nowhere
        level.particleSystems[0].spriteIndices.push_back(12); // a picture that does not exist
        LevelInspector inspector;
        // Damage of this kind does not stop the load: inspect() still succeeds, and the exit
        // status of 1 tells of the problems.
        ASSERT_TRUE(inspector.inspect(write("damaged.dat", test::bytesOf(level))));
        EXPECT_EQ(inspector.exitStatus(), 1);
        EXPECT_TRUE(has(inspector, "particles", "12", true));
        EXPECT_TRUE(has(inspector, "structure", "portal into zone 99", false));
        EXPECT_TRUE(
            has(inspector, "structure", "zone 2 is reached by no portal", false)); // its one portal went
        // Two edits give three problems, because turning the portal away from zone 2 also leaves
        // that zone unreached.
        EXPECT_EQ(inspector.getProblems().size(), 3u);
        EXPECT_NE(inspector.json().find("\"section\":\"structure\""), std::string::npos);
        EXPECT_NE(inspector.report().find("portal to zone 99 (no such zone)"), std::string::npos);
    }
    // A vertex count the tiles cannot hold: that tile is dropped, the rest is read in step.
    LevelData broken = test::fullLevel();
    broken.zones[1].tiles[2].vertices.resize(5);
    LevelInspector inspector;
    // Zone 2 has 6 tiles in the full level, so 5 remain once the tile with 5 vertices is dropped.
    // A reader that lost its place after that tile would run into further trouble, which the count
    // of exactly one problem rules out.
    ASSERT_TRUE(inspector.inspect(write("broken.dat", test::bytesOf(broken))));
    EXPECT_EQ(inspector.exitStatus(), 1);
    EXPECT_TRUE(has(inspector, "zones", "vertex count 5", true));
    EXPECT_EQ(inspector.getProblems().size(), 1u);
    EXPECT_NE(inspector.report().find("zone 2 (sky): 5 tiles"), std::string::npos);
}

TEST_F(LevelInspectorTest, TheJsonHoldsEveryFactOfTheReport) {
    LevelData level = test::fullLevel();
    level.zones.push_back(ZoneRecord::box(3, {-256.0, 0.0, 256.0}, {256.0, 256.0, 768.0}, 0)); // no portal in
    LevelInspector inspector;
    ASSERT_TRUE(inspector.inspect(write("full.dat", test::bytesOf(level))));
    const std::string report = inspector.report();
    const std::string json = inspector.json();
    struct Fact {
        const char* text; // in the report
        const char* key;  // and in the JSON
    };
    // Each pair states one fact as the report words it and as the JSON holds it. The weights are
    // sums of powers of two, such as 0.625 = 1/2 + 1/8, so they are exact in binary and print
    // without rounding digits. Positions differ in form: the report shows 50.00 where the JSON has
    // 50.
    const Fact facts[] = {
        {"weights ambient 0.25, directional 0.125, point 0.625",
         "\"weights\":{\"ambient\":0.25,\"directional\":0.125,\"point\":0.625},\"lights\":1"},
        {"zone 2 (sky): 6 tiles, 1 floor, 5 walls; 0 lights; weights ambient 1, directional 0, point 0",
         "\"id\":2,\"sky\":true,\"weights\":{\"ambient\":1,\"directional\":0,\"point\":0},\"lights\":0"},
        {"kind 4 (fountain) in zone 1 at (0.00, 50.00, 100.00), 10 particles, 2 pictures",
         "\"zone\":1,\"kind\":4,\"position\":[0,50,100],\"particles\":10,\"pictures\":2"},
        {"zone 3 is reached by no portal", "\"unreachedZones\":[3]"},
    };
    for (const Fact& f : facts) {
        EXPECT_NE(report.find(f.text), std::string::npos) << f.text << "\n" << report;
        EXPECT_NE(json.find(f.key), std::string::npos) << f.key << "\n" << json;
    }
    // An unreached zone is a problem; the camera's own zone needs no portal.
    EXPECT_EQ(inspector.exitStatus(), 1);
    // Asserted, not expected, and exactly one: the zone added above is the sole thing wrong with
    // this level.
    ASSERT_EQ(inspector.getProblems().size(), 1u);
    EXPECT_TRUE(has(inspector, "structure", "zone 3 is reached by no portal", false));
    EXPECT_NE(report.find("Problems: 1"), std::string::npos);
    EXPECT_NE(json.find("\"message\":\"zone 3 is reached by no portal\""), std::string::npos);
}

TEST_F(LevelInspectorTest, ALevelSourceIsCompiledFirstAndItsMessagesAreProblemsOfTheSource) {
    {
        const std::string source = dir.file("room.toml");
        // The zone has a name but no box or other data, and compiling it is expected to fail, so
        // no level comes out and the status is 2.
        std::ofstream(source) << "[[zones]]\nname = \"room\"\n";
        LevelInspector inspector;
        EXPECT_FALSE(inspector.inspect(source));
        EXPECT_EQ(inspector.exitStatus(), 2);
        ASSERT_FALSE(inspector.getProblems().empty());
        for (const Problem& problem : inspector.getProblems()) {
            EXPECT_EQ(problem.section, "source");
            // rfind() with start position 0 can match only at the very beginning, so this checks
            // that the message starts with the path of the source and a colon.
            EXPECT_EQ(problem.message.rfind(source + ":", 0), 0u) << problem.message;
        }
        EXPECT_NE(inspector.report().find("cannot be loaded"), std::string::npos);
    }
    {
        const std::string source = dir.file("pillar.toml");
        std::ifstream in(std::string(QUARNEL_SOURCE_DIR) + "/levels/examples/pillar.toml");
        // The copy is closed at the end of this statement, before inspect() opens it.
        std::ofstream(source) << in.rdbuf();
        LevelInspector inspector;
        EXPECT_TRUE(inspector.inspect(source));
        EXPECT_EQ(inspector.exitStatus(), 0) << inspector.report();
        EXPECT_NE(inspector.report().find("Zones: 1 with"), std::string::npos) << inspector.report();
    }
    LevelInspector notASource; // one inspector at a time
    // The text looks like the header of a TOML table, but under the name text.dat it is not taken
    // for a source, so its failure must not be filed under that section.
    EXPECT_FALSE(notASource.inspect(write("text.dat", {'[', 'a', ']', '\n'})));
    EXPECT_FALSE(has(notASource, "source", "", false));
}

TEST_F(LevelInspectorTest, AFileThatIsNotALevelCannotBeLoaded) {
    {
        LevelInspector notALevel;
        EXPECT_FALSE(notALevel.inspect(write("text.dat", {'h', 'e', 'l', 'l', 'o', '\n', 0, 0, 0})));
        EXPECT_EQ(notALevel.exitStatus(), 2);
    }
    {
        // No line of the loader's says why a file of zeros is refused: the inspector names it.
        LevelInspector zeros;
        // Zeros in plenty make sure that the refusal comes from the content and not from a file
        // that is too short.
        EXPECT_FALSE(zeros.inspect(write("zeros.dat", std::vector<std::uint8_t>(4096, 0))));
        EXPECT_EQ(zeros.exitStatus(), 2);
        ASSERT_EQ(zeros.getProblems().size(), 1u);
        EXPECT_NE(zeros.getProblems()[0].message.find("not a level file"), std::string::npos);
    }
    LevelInspector missing;
    // The path is made but nothing is written there, so the file does not exist; that must give
    // one problem as well.
    EXPECT_FALSE(missing.inspect(dir.file("missing.dat")));
    EXPECT_EQ(missing.exitStatus(), 2);
    EXPECT_EQ(missing.getProblems().size(), 1u);
}

TEST_F(LevelInspectorTest, ABrokenFileIsToldInWordsWithWhereOnce) {
    const std::vector<std::uint8_t> whole = test::bytesOf(test::fullLevel());
    const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
        {{}, "not a level file: it is empty"},
        {{'h', 'e', 'l', 'l', 'o', '\n', 0, 0, 0},
         "not a level file: its first bytes are not the magic number 721963"},
        // Inside the first texture's texels (header, count, size, colour key and palette: 792 bytes).
        {std::vector<std::uint8_t>(whole.begin(), whole.begin() + 802),
         "cut short in section materials at byte 802"},
    };
    for (const auto& [bytes, reason] : cases) {
        SCOPED_TRACE(reason);
        LevelInspector inspector;
        EXPECT_FALSE(inspector.inspect(write("broken.dat", bytes)));
        std::size_t told = 0;
        for (const auto& problem : inspector.getProblems()) {
            // Counts the messages that hold the reason, so that a reason told twice fails too.
            // Other problems may stand beside it, as long as none shows the word looked for below.
            told += problem.message.find(reason) != std::string::npos ? 1 : 0;
            EXPECT_EQ(problem.message.find("Exception"), std::string::npos) << problem.message;
        }
        EXPECT_EQ(told, 1u);
    }
}

// The demo cut short anywhere: the one problem is the reason, in words and where, and no reader's
// line about what it kept or what the bytes left could hold comes before it.
TEST_F(LevelInspectorTest, TheDemoCutShortAnywhereHasTheReasonForItsOnlyProblem) {
    std::string error;
    const test::CutLevel demo = test::cutsOfFile(QUARNEL_DEMO_MAP, error);
    // Without a lower bound, a demo that failed to load would give no cuts and the loop would pass
    // without testing anything.
    ASSERT_GE(demo.cuts.size(), 11u) << error;
    for (const test::LevelCut& cut : demo.cuts) {
        SCOPED_TRACE(cut.failure);
        LevelInspector inspector;
        // Some cuts still leave a level that loads, so the expected result comes with the cut.
        EXPECT_EQ(inspector.inspect(write("cut.dat", demo.kept(cut))), cut.loads);
        std::vector<std::string> problems;
        for (const Problem& problem : inspector.getProblems()) {
            problems.push_back(problem.message);
        }
        // Comparing the whole list makes an extra message fail as surely as a wrong one. A cut
        // that loads has the loader's own line for its one problem, the others have their failure.
        EXPECT_EQ(problems,
                  std::vector<std::string>{cut.loads ? "EngineIO::load: " + cut.loadedLine() : cut.failure});
    }
}

} // namespace
} // namespace quarnel::tools
