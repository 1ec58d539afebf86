/*
 * Checks the advice given for a path that looks like a level source: a shell command that compiles
 * it, or an empty text for other paths.
 */
#include "io/LevelSource.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

TEST(LevelSource, ATomlPathGetsTheCommandThatCompilesIt) {
    struct Case {
        const char* path;
        const char* command; // empty: no advice
    };
    // The ending counts in either case, but must come last and follow a name. A path with a space
    // or a quote is wrapped in single quotes; a quote inside closes the quoting, adds an escaped
    // quote and opens it again.
    const Case cases[] = {
        {"levels/room.toml", "quarnel-mapc levels/room.toml -o levels/room.dat"},
        {"ROOM.TOML", "quarnel-mapc ROOM.TOML -o ROOM.dat"},
        {"my levels/it's.toml", "quarnel-mapc 'my levels/it'\\''s.toml' -o 'my levels/it'\\''s.dat'"},
        {"Map.dat", ""},
        {"room.toml.dat", ""},
        {".toml", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string advice = LevelSource::advice(c.path);
        if (std::string(c.command).empty()) {
            EXPECT_EQ(advice, "");
        } else {
            EXPECT_EQ(advice, std::string(c.path) + " looks like a level source, not a level file; compile it with: " +
                                  c.command);
        }
    }
}

} // namespace
} // namespace quarnel
