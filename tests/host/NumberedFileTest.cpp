/*
 * Checks that createNext opens a new file under the next free number and hands back its path,
 * without touching files that are already there. The tests cover gaps in the numbering, a second
 * NumberedFile on the same folder, and a folder that does not exist.
 */
#include "host/NumberedFile.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

TEST(NumberedFile, NeverOverwritesAnEarlierFile) {
    test::TempDir dir;
    test::writeFile(dir.file("quarnel-0001.png"), "first");
    test::writeFile(dir.file("quarnel-0003.png"), "third");
    NumberedFile files(dir.path(), "quarnel-", ".png");
    std::vector<std::string> made;
    // With 0001 and 0003 taken, the three rounds give 0002, 0004 and 0005: the gap is filled
    // first, then the taken number is stepped over.
    for (int i = 0; i < 3; ++i) {
        std::string path;
        std::FILE* file = files.createNext(path);
        // Ends the test before a null file could reach fputs. The caller owns the open file and
        // has to close it.
        ASSERT_NE(file, nullptr);
        std::fputs("new", file);
        std::fclose(file);
        made.push_back(path);
    }
    EXPECT_EQ(made, (std::vector<std::string>{dir.file("quarnel-0002.png"), dir.file("quarnel-0004.png"),
                                              dir.file("quarnel-0005.png")}));
    EXPECT_EQ(test::readFile(dir.file("quarnel-0001.png")), "first");
    EXPECT_EQ(test::readFile(dir.file("quarnel-0003.png")), "third");

    // A second program in the same folder carries on after the files that are there.
    NumberedFile other(dir.path(), "quarnel-", ".png");
    std::string path;
    std::FILE* file = other.createNext(path);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(path, dir.file("quarnel-0006.png"));
}

TEST(NumberedFile, AFolderThatCannotBeWrittenGivesNoFile) {
    NumberedFile files("/nonexistent-folder", "quarnel-", ".png");
    std::string path;
    EXPECT_EQ(files.createNext(path), nullptr);
}

} // namespace
} // namespace quarnel
