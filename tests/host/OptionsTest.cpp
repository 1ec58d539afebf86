#include "host/Options.h"
#include "host/ExitStatus.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quarnel {
namespace {

struct Parsed {
    std::optional<int> status;
    Options options;
    std::string out;
    std::string err;
};

Parsed parse(const std::vector<std::string>& arguments) {
    Parsed result;
    std::ostringstream out;
    std::ostringstream err;
    result.status = result.options.parse(arguments, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

TEST(Options, NoArgumentsMeanTheWindowOnTheDefaultLevel) {
    const Parsed p = parse({});
    EXPECT_FALSE(p.status);
    EXPECT_FALSE(p.options.headless);
    EXPECT_EQ(p.options.level, "");
    EXPECT_EQ(p.options.frames, 1u);
    EXPECT_FALSE(p.options.framesGiven);
    EXPECT_EQ(p.options.tickMs, 10u);
    EXPECT_EQ(p.options.scale, 1);
    EXPECT_FALSE(p.options.fullscreen);
    EXPECT_FALSE(p.options.watch);
    EXPECT_FALSE(p.options.bench);
    EXPECT_EQ(p.options.screenshotEvery, 0u);
}

TEST(Options, HeadlessOptionsAreRead) {
    const Parsed p =
        parse({"--headless", "--frames", "25", "--tick-ms", "16", "--input", "walk.txt", "--screenshot",
               "last.png", "--screenshot-every", "5", "shots", "--stats", "-", "--bench", "levels/a.dat"});
    ASSERT_FALSE(p.status) << p.err;
    EXPECT_TRUE(p.options.headless);
    EXPECT_EQ(p.options.frames, 25u);
    EXPECT_TRUE(p.options.framesGiven);
    EXPECT_EQ(p.options.tickMs, 16u);
    EXPECT_EQ(p.options.inputFile, "walk.txt");
    EXPECT_EQ(p.options.screenshotFile, "last.png");
    EXPECT_EQ(p.options.screenshotEvery, 5u);
    EXPECT_EQ(p.options.screenshotDir, "shots");
    EXPECT_EQ(p.options.statsFile, "-");
    EXPECT_TRUE(p.options.bench);
    EXPECT_EQ(p.options.level, "levels/a.dat");
}

TEST(Options, WindowOptionsAreRead) {
    const Parsed p = parse({"--scale", "3", "--fullscreen", "--record", "session.txt", "--stats", "s.jsonl",
                            "--watch", "x.dat"});
    ASSERT_FALSE(p.status) << p.err;
    EXPECT_FALSE(p.options.headless);
    EXPECT_TRUE(p.options.watch);
    EXPECT_EQ(p.options.scale, 3);
    EXPECT_TRUE(p.options.fullscreen);
    EXPECT_EQ(p.options.recordFile, "session.txt");
    EXPECT_EQ(p.options.statsFile, "s.jsonl");
    EXPECT_EQ(p.options.level, "x.dat");
}

TEST(Options, TheLevelPathIsTakenAsGivenWithBlanksAndQuotes) {
    EXPECT_EQ(parse({"my levels/\"a\".dat"}).options.level, "my levels/\"a\".dat");
}

TEST(Options, HelpAndVersionPrintAndEndWithStatusZero) {
    const Parsed help = parse({"--help"});
    ASSERT_TRUE(help.status);
    EXPECT_EQ(*help.status, 0);
    EXPECT_NE(help.out.find("Usage: quarnel"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    EXPECT_NE(help.out.find("--screenshot-every"), std::string::npos);

    const Parsed version = parse({"--version", "--headless"});
    ASSERT_TRUE(version.status);
    EXPECT_EQ(*version.status, 0);
    EXPECT_EQ(version.out, Options::versionText() + "\n");
    EXPECT_EQ(version.out.rfind("quarnel ", 0), 0u);
}

TEST(Options, BadCommandLinesPrintTheReasonAndTheUsage) {
    struct Case {
        std::vector<std::string> arguments;
        const char* reason; // part of the message
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"a.dat", "b.dat"}, "b.dat"},                 // one level only
        {{"--headless", "--frames", "0"}, "--frames"}, // at least one frame
        {{"--headless", "--frames", "-3"}, "--frames"},
        {{"--headless", "--frames", "many"}, "--frames"},
        {{"--headless", "--tick-ms", "0"}, "--tick-ms"},
        {{"--headless", "--screenshot-every", "0", "dir"}, "--screenshot-every"},
        {{"--headless", "--screenshot-every", "x", "dir"}, "--screenshot-every"},
        {{"--headless", "--screenshot-every", "4"}, "--screenshot-every"}, // DIR missing
        {{"--frames", "3"}, "--headless"},                                 // headless options need --headless
        {{"--bench"}, "--headless"},
        {{"--input", "a.txt"}, "--headless"},
        {{"--headless", "--scale", "2"}, "--scale"}, // window options exclude it
        {{"--headless", "--record", "r.txt"}, "--record"},
        {{"--headless", "--fullscreen"}, "--fullscreen"},
        {{"--headless", "--watch"}, "--watch"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "17"}, "--scale"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.arguments) {
            joined += a + " ";
        }
        const Parsed p = parse(c.arguments);
        ASSERT_TRUE(p.status) << joined;
        EXPECT_EQ(*p.status, ExitUsage) << joined;
        EXPECT_NE(p.err.find(c.reason), std::string::npos) << joined << "\n" << p.err;
        EXPECT_NE(p.err.find("Usage: quarnel"), std::string::npos) << joined;
        EXPECT_EQ(p.out, "") << joined;
    }
}

} // namespace
} // namespace quarnel
