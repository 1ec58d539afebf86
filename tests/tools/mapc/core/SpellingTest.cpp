// The edit distance the messages use to guess a misspelt name, and the guess of a file name.
#include "mapc/core/Spelling.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quarnel::test {
namespace {

TEST(Spelling, CountsInsertionsDeletionsReplacementsAndSwaps) {
    struct Case {
        const char* a;
        const char* b;
        std::size_t distance;
    };
    // Bottom to top costs 4: drop b, o and one t, keep "to", and replace m with p. The pairs
    // heigth / height and ab / ba cost 1 because two neighbouring letters changing places count as
    // one step, not as two replacements.
    for (const Case& c :
         {Case{"height", "height", 0}, Case{"heigth", "height", 1}, Case{"hight", "height", 1},
          Case{"heights", "height", 1}, Case{"weight", "height", 1}, Case{"", "top", 3},
          Case{"bottom", "top", 4}, Case{"ab", "ba", 1}}) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(mapc::Spelling::distance(c.a, c.b), c.distance);
        // The distance must not depend on which word comes first.
        EXPECT_EQ(mapc::Spelling::distance(c.b, c.a), c.distance);
    }
}

TEST(Spelling, GuessesAFileBesideTheOneNamedOnlyWhenItIsNear) {
    TempDir dir;
    std::ofstream(dir.file("stone.png")) << "x";
    std::ofstream(dir.file("bricks.png")) << "x";
    // The argument is a full path to a file that does not exist, yet the guess is a bare file
    // name.
    EXPECT_EQ(mapc::Spelling::nearestFileName(dir.file("stnoe.png")), "stone.png");
    EXPECT_EQ(mapc::Spelling::nearestFileName(dir.file("brick.png")), "bricks.png");
    // With no name near enough the guess is empty.
    EXPECT_EQ(mapc::Spelling::nearestFileName(dir.file("marble.png")), "");
}

} // namespace
} // namespace quarnel::test
