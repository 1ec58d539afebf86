// The picture cache of repeated compiles: the same bytes as a compile without it, textures taken
// from it only while their tables stay the same, and nothing kept of a table with a message.
#include "CompileHelpers.h"

#include "levelfile/MapWriter.h"
#include "mapc/level/LevelCompiler.h"
#include "mapc/pictures/PictureCache.h"

#include <gtest/gtest.h>

#include <string>

namespace quarnel {
namespace {

// Puts the seed line and extraKey straight after the bricks section, so both belong to that table.
// An extraKey has to bring its own line end, as "mortar_colour = 3\n" does, because the zone
// section is joined directly onto it.
std::string level(const std::string& bricksSeed, const std::string& extraKey = "") {
    return test::basicTextures() + test::textureSection("bricks", "bricks", "[64, 64]") +
           "seed = " + bricksSeed + "\n" + extraKey + test::zoneSection("room", "[0, 0, 512, 512]") +
           test::cameraSection("room", "[256, 64, 256]");
}

// Holds the result of one compile; bytes stays empty when ok is false, and hits counts this
// compile alone.
struct Cached {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    std::size_t hits = 0;
};

// Makes a new compiler and new diagnostics for each call, so the cache is the one thing that
// carries over between compiles.
Cached compileWith(mapc::PictureCache& cache, const std::string& text) {
    mapc::Diagnostics diagnostics;
    mapc::LevelCompiler compiler(diagnostics);
    compiler.setPictureCache(&cache);
    LevelData compiled;
    // The cache's hit count runs on across compiles, so the count before this one is subtracted
    // below.
    const std::size_t hitsBefore = cache.hits();
    Cached out;
    out.ok = compiler.compileText(text, "test.toml", "", compiled);
    // Called after a failed compile too, so each run is closed before the cache's hits or size are
    // looked at.
    cache.endCompile();
    out.hits = cache.hits() - hitsBefore;
    if (out.ok) {
        out.bytes = MapWriter().write(compiled);
    }
    return out;
}

// Gives the reference the cached bytes are compared with. It uses EXPECT because a fatal ASSERT
// cannot be used in a function that returns a value.
std::vector<std::uint8_t> bytesWithoutCache(const std::string& text) {
    const test::Compiled compiled = test::compileText(text);
    EXPECT_TRUE(compiled.ok) << (compiled.errors().empty() ? "" : compiled.errors()[0]);
    return MapWriter().write(compiled.level);
}

TEST(PictureCache, RepeatedCompilesGiveTheBytesOfAnUncachedOne) {
    mapc::PictureCache cache;
    const std::string first = level("1");
    const Cached fresh = compileWith(cache, first);
    ASSERT_TRUE(fresh.ok);
    EXPECT_EQ(fresh.hits, 0u);
    EXPECT_EQ(cache.size(), 3u) << "plain, wide and bricks";
    EXPECT_EQ(fresh.bytes, bytesWithoutCache(first));

    const Cached again = compileWith(cache, first);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.hits, 3u);
    EXPECT_EQ(again.bytes, fresh.bytes);

    // One table changed: that texture is painted anew, the others come from the cache.
    const std::string changed = level("7");
    const Cached edited = compileWith(cache, changed);
    ASSERT_TRUE(edited.ok);
    EXPECT_EQ(edited.hits, 2u);
    EXPECT_EQ(edited.bytes, bytesWithoutCache(changed));
    // Shows that the seed does change the picture; otherwise a stale bricks texture would pass the
    // comparison above unnoticed.
    EXPECT_NE(edited.bytes, fresh.bytes);
    // Were the bricks of seed 1 kept beside those of seed 7, this would be 4.
    EXPECT_EQ(cache.size(), 3u) << "the table no compile uses any more is forgotten";
}

TEST(PictureCache, ATableWithAMessageIsNotKeptAndStillReportsIt) {
    mapc::PictureCache cache;
    const std::string bad = level("1", "mortar_colour = 3\n"); // no such parameter
    // The second run is the one that matters: if the first had stored the bricks, their table
    // would not be read again and its message would be lost.
    for (int run = 0; run < 2; ++run) {
        mapc::Diagnostics diagnostics;
        mapc::LevelCompiler compiler(diagnostics);
        compiler.setPictureCache(&cache);
        LevelData compiled;
        EXPECT_FALSE(compiler.compileText(bad, "test.toml", "", compiled));
        cache.endCompile();
        ASSERT_FALSE(diagnostics.entries().empty());
        EXPECT_NE(diagnostics.format().find("mortar_colour"), std::string::npos) << diagnostics.format();
    }
    EXPECT_EQ(cache.size(), 2u) << "only plain and wide";
}

TEST(LevelCompilerInputs, TheFilesADescriptionNamesAreListedResolved) {
    mapc::Diagnostics diagnostics;
    mapc::LevelCompiler compiler(diagnostics);
    LevelData compiled;
    const std::string text =
        test::basicTextures() + "\n[[textures]]\nname = \"photo\"\nfile = \"pictures/photo.png\"\n" +
        test::zoneSection("room", "[0, 0, 512, 512]") + test::cameraSection("room", "[256, 64, 256]");
    // The list of inputs has to be filled even when a compile fails on one of them. The file's
    // name is joined to the directory given as third argument, "dir", and the generated textures
    // add nothing to the list.
    EXPECT_FALSE(compiler.compileText(text, "dir/test.toml", "dir", compiled)) << "the PNG is missing";
    EXPECT_EQ(compiler.inputFiles(), std::vector<std::string>{"dir/pictures/photo.png"});
}

} // namespace
} // namespace quarnel
