// The watch on a level's files: saves in place and by rename are seen, other files in the same
// folders are not, and the files of the last watch() are the ones that count.
#include "host/LevelWatcher.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace quarnel {
namespace {

// Gives each test a fresh folder with a level and, one folder deeper, a picture, both already
// watched. The two files lie in different folders, so the watcher has to follow more than one.
class LevelWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The subfolder must exist before the picture is written into it.
        std::filesystem::create_directory(dir.file("pictures"));
        level = dir.file("level.toml");
        picture = dir.file("pictures/floor.png");
        test::writeFile(level, "a");
        test::writeFile(picture, "b");
        std::string error;
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a watcher
        // that failed to start.
        ASSERT_TRUE(watcher.watch({level, picture}, &error)) << error;
        // Both files were written before the watch began, so their creation must not be reported.
        // This also gives the tests a quiet starting point.
        ASSERT_FALSE(watcher.changed(1));
    }

    test::TempDir dir;
    std::string level;
    std::string picture;
    LevelWatcher watcher;
};

TEST_F(LevelWatcherTest, WritesInPlaceAndRenamesOverAWatchedFileAreSeenOnce) {
    test::writeFile(level, "written in place");
    EXPECT_TRUE(watcher.changed(1));
    // The first call used up the change; without that, one save would be answered again and again.
    EXPECT_FALSE(watcher.changed(1)) << "one change, one answer";

    test::writeFile(picture + ".tmp", "saved beside it");
    EXPECT_FALSE(watcher.changed(1)) << "another file in the folder";
    // Many editors save this way: the new text goes into a second file, which then takes the
    // watched name. The picture's own contents are never written to, so the watcher has to notice
    // the name being replaced.
    ASSERT_EQ(std::rename((picture + ".tmp").c_str(), picture.c_str()), 0);
    EXPECT_TRUE(watcher.changed(1)) << "renamed over the watched picture";

    std::filesystem::remove(picture);
    EXPECT_TRUE(watcher.changed(1)) << "a deleted picture is a change too";
}

TEST_F(LevelWatcherTest, SeveralWritesOfOneSaveGiveOneAnswer) {
    test::writeFile(level, "one");
    test::writeFile(picture, "two");
    test::writeFile(level, "three");
    // Three writes to two files are pending by now, and a single call has to take them all, or the
    // next one would still answer true.
    EXPECT_TRUE(watcher.changed(5));
    EXPECT_FALSE(watcher.changed(1));
}

TEST_F(LevelWatcherTest, OnlyTheFilesOfTheLastWatchCount) {
    std::string error;
    // Replaces the earlier set instead of adding to it: the picture is dropped although its folder
    // was watched before.
    ASSERT_TRUE(watcher.watch({level}, &error)) << error;
    test::writeFile(picture, "no longer used");
    EXPECT_FALSE(watcher.changed(1));
    // Created before the second watch, so that only the later write can be the change that is
    // seen.
    test::writeFile(dir.file("pictures/wall.png"), "c");
    ASSERT_TRUE(watcher.watch({level, dir.file("pictures/wall.png")}, &error)) << error;
    test::writeFile(dir.file("pictures/wall.png"), "changed");
    EXPECT_TRUE(watcher.changed(1));
}

TEST_F(LevelWatcherTest, AFolderRemovedAndMadeAgainIsWatchedAgain) {
    std::filesystem::remove_all(dir.file("pictures"));
    EXPECT_TRUE(watcher.changed(1)) << "the picture went with its folder";
    std::filesystem::create_directory(dir.file("pictures"));
    test::writeFile(picture, "saved into the new folder");
    EXPECT_TRUE(watcher.changed(1)) << "the folder is back, and with it the picture";
    EXPECT_FALSE(watcher.changed(1));
    test::writeFile(picture, "saved again");
    EXPECT_TRUE(watcher.changed(1)) << "a save after the folder came back";
}

TEST_F(LevelWatcherTest, AFullEventQueueCountsAsAChange) {
    // Writes of another file of the level's folder fill the queue; the save of the level after
    // them is lost with the overflow, which must be taken for a change.
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    long limit = 0;
    ASSERT_TRUE(limitFile >> limit);
    if (limit > 200000) {
        GTEST_SKIP() << "an event queue of " << limit << " takes too many writes to fill";
    }
    const std::string others[2] = {dir.file("notes.txt"), dir.file("todo.txt")};
    for (long i = 0; i <= limit; ++i) {
        // Two names in turn: the kernel merges an event into an identical one just before it.
        const int fd = ::open(others[i % 2].c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd); // one IN_CLOSE_WRITE each
    }
    test::writeFile(level, "saved after the queue filled");
    EXPECT_TRUE(watcher.changed(1));
}

TEST(LevelWatcher, AFolderThatCannotBeWatchedIsReported) {
    LevelWatcher watcher;
    std::string error;
    EXPECT_FALSE(watcher.watch({"/no/such/folder/level.toml"}, &error));
    EXPECT_NE(error.find("/no/such/folder"), std::string::npos) << error;
}

} // namespace
} // namespace quarnel
