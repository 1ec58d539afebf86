/*
 * Checks how the level's path is chosen: a given argument is kept as it stands, an empty one
 * becomes Map.dat in the folder of the executable. The remaining tests cover finding the running
 * program's own path and telling whether a file can be read.
 */
#include "host/LevelPath.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

TEST(LevelPath, TheArgumentIsThePathUnchanged) {
    EXPECT_EQ(LevelPath::resolve("levels/demo.dat", "/opt/quarnel/quarnel"), "levels/demo.dat");
    EXPECT_EQ(LevelPath::resolve("\"quoted name.dat\"", "/opt/quarnel/quarnel"), "\"quoted name.dat\"");
}

TEST(LevelPath, WithoutArgumentMapDatBesideTheExecutable) {
    EXPECT_EQ(LevelPath::resolve("", "/opt/games/run"), "/opt/games/Map.dat");
    // The folder is the root here, so its slash has to stay.
    EXPECT_EQ(LevelPath::resolve("", "/quarnel"), "/Map.dat");
    EXPECT_EQ(LevelPath::resolve("", "quarnel"), "Map.dat"); // no folder known: the working one
    EXPECT_EQ(LevelPath::resolve("", ""), "Map.dat");
}

TEST(LevelPath, TheExecutablePathIsThisProgram) {
    const std::string self = LevelPath::executablePath();
    // Ends the test on an empty string, for which front() below would be undefined.
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.front(), '/');
    EXPECT_NE(self.find("test_headless"), std::string::npos) << self;
}

TEST(LevelPath, OpensTellsWhetherTheFileCanBeRead) {
    test::TempDir dir;
    test::writeFile(dir.file("there.dat"), "x");
    EXPECT_TRUE(LevelPath::opens(dir.file("there.dat")));
    EXPECT_FALSE(LevelPath::opens(dir.file("missing.dat")));
    EXPECT_FALSE(LevelPath::opens(""));
}

} // namespace
} // namespace quarnel
