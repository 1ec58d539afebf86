// The output helper on its own: what an abandoned or failed file leaves, where a check refuses,
// and how a folder of outputs is put in place.
#include "io/OutputFile.h"
#include "io/OutputFolder.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quarnel {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty text, the same as an empty file.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of the statement, so the text is in the file before
// the next line runs. An existing file is truncated.
void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Names in the folder that a temporary output left behind.
int leftovers(const fs::path& folder) {
    int found = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // Adds one for each name containing ".part". Subfolders are not entered, so this sees only
        // what lies directly in the folder.
        found += entry.path().filename().string().find(".part") != std::string::npos;
    }
    return found;
}

TEST(OutputFile, AWholeFileReachesItsTargetOnlyWhenCommitted) {
    test::TempDir dir;
    const std::string target = dir.file("out.bin");
    put(target, "old");
    {
        // The block ends the file's life without a commit; its destructor has to remove the
        // temporary file, which the leftover count below checks.
        OutputFile file;
        std::string error;
        ASSERT_TRUE(file.open(target, OutputFile::Kind::Whole, &error)) << error;
        ASSERT_TRUE(file.write("new contents", 12));
        EXPECT_EQ(contents(target), "old") << "nothing is seen before the commit";
        // Leaving without commit (a failure, or a kill) keeps the old file.
    }
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(leftovers(dir.path()), 0);
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.open(target, OutputFile::Kind::Whole, &error)) << error;
    ASSERT_TRUE(file.write("new contents", 12));
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(contents(target), "new contents");
    EXPECT_EQ(leftovers(dir.path()), 0);
}

TEST(OutputFile, AFailedLineIsReportedWithThePathAndStopsTheStream) {
    OutputFile file;
    std::string error;
    // On Linux this device can be opened but refuses each write for lack of space, which gives a
    // reliable failure after a successful open.
    ASSERT_TRUE(file.open("/dev/full", OutputFile::Kind::Stream, &error)) << error;
    // The failure must show at this very call, so a line may not sit in a buffer until a later
    // write or the commit.
    EXPECT_FALSE(file.writeLine("{\"frame\":1}"));
    EXPECT_EQ(file.failure(), "/dev/full: No space left on device");
    EXPECT_FALSE(file.writeLine("{\"frame\":2}")) << "nothing after the first failure";
    // The commit reports the failure remembered from the first line, with the same path and
    // reason.
    EXPECT_FALSE(file.commit(&error));
    EXPECT_EQ(error, "/dev/full: No space left on device");
}

TEST(OutputFile, PlacesThatCannotBeWrittenAreRefusedBeforehand) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "folder");
    // The link's relative destination is resolved from the link's own folder, where "missing" does
    // not exist.
    fs::create_symlink("missing/x.png", dir.path() / "dangling");
    struct Case {
        std::string path;
        OutputFile::Kind kind;
        const char* reason; // empty: writable
    };
    const Case cases[] = {
        {dir.file("new.png"), OutputFile::Kind::Whole, ""},
        {dir.file("folder"), OutputFile::Kind::Whole, "is a folder"},
        {dir.file("missing/x.png"), OutputFile::Kind::Whole, "does not exist"},
        {dir.file("dangling"), OutputFile::Kind::Whole, "does not exist"}, // the link's destination counts
        {dir.file("missing/s.jsonl"), OutputFile::Kind::Stream, "does not exist"},
        {"-", OutputFile::Kind::Stream, ""},
        {"/dev/null", OutputFile::Kind::Whole, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        // The check must succeed exactly when the case gives no reason.
        EXPECT_EQ(OutputFile::checkWritable(c.path, c.kind, &error), *c.reason == '\0') << error;
        // An empty reason is found in any text, so this line matters only for the refused places.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(OutputFolder, AppearsWholeOrNotAtAll) {
    test::TempDir dir;
    const fs::path target = dir.path() / "out";
    {
        OutputFolder folder;
        std::string error;
        ASSERT_TRUE(folder.open(target.string(), &error)) << error;
        // Content goes to the path the open folder hands out, not to the target, which must not
        // appear before the commit.
        put(fs::path(folder.path()) / "level.toml", "half");
        // Abandoned, as after a failed write.
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(leftovers(dir.path()), 0);

    // The second attempt uses the same target, so the abandoned one may not have left anything
    // that blocks it.
    OutputFolder folder;
    std::string error;
    ASSERT_TRUE(folder.open(target.string(), &error)) << error;
    fs::create_directories(fs::path(folder.path()) / "textures");
    put(fs::path(folder.path()) / "level.toml", "first");
    put(fs::path(folder.path()) / "textures" / "t0.png", "picture");
    ASSERT_TRUE(folder.commit(&error)) << error;
    EXPECT_EQ(contents(target / "level.toml"), "first");
    EXPECT_EQ(contents(target / "textures" / "t0.png"), "picture");
    // The count looks at the folder around the target, where a temporary folder left beside it
    // would show.
    EXPECT_EQ(leftovers(dir.path()), 0);

    // Into the folder that now exists: its own files are replaced, others are kept, a link is kept.
    put(target / "notes.txt", "mine");
    put(dir.path() / "real.toml", "old");
    // Replaces the committed file with a link to real.toml one folder up, so that the next commit
    // meets a link under a name it wants to write.
    fs::remove(target / "level.toml");
    fs::create_symlink("../real.toml", target / "level.toml");
    OutputFolder again;
    ASSERT_TRUE(again.open(target.string(), &error)) << error;
    fs::create_directories(fs::path(again.path()) / "textures");
    put(fs::path(again.path()) / "level.toml", "second");
    put(fs::path(again.path()) / "textures" / "t0.png", "picture 2");
    ASSERT_TRUE(again.commit(&error)) << error;
    // Both must hold: the link itself survives, and the new text arrives in the file it points to.
    // Renaming a new file over the link would break the first and leave "old" in real.toml.
    EXPECT_TRUE(fs::is_symlink(target / "level.toml"));
    EXPECT_EQ(contents(dir.path() / "real.toml"), "second");
    EXPECT_EQ(contents(target / "textures" / "t0.png"), "picture 2");
    EXPECT_EQ(contents(target / "notes.txt"), "mine");
    EXPECT_EQ(leftovers(dir.path()), 0);
}

} // namespace
} // namespace quarnel
