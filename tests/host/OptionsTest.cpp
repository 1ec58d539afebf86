/*
 * Feeds argument lists to the command line parser and checks the resulting options, the exit
 * status and the text on both streams. The tests go through one helper that starts from fresh
 * options, so no case sees the values of another. An empty status means the program should go on
 * and run; a held one means it should end there, with zero after help or version and ExitUsage
 * after a bad command line. Accepted values are checked against the fields, refused ones against
 * the reason and the usage text.
 */
#include "host/Options.h"
#include "host/ExitStatus.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quarnel {
namespace {

// What one call of the parser leaves behind. The status is optional because zero is a real answer:
// --help holds a 0, while a command line that should run holds nothing.
struct Parsed {
    std::optional<int> status;
    Options options;
    std::string out;
    std::string err;
};

// Uses string streams in place of the real output and error streams, so that a test can tell which
// of the two a text went to.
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
    // Asks whether the optional holds a value, not whether that value is zero. A held 0 would fail
    // here.
    EXPECT_FALSE(p.status);
    EXPECT_FALSE(p.options.headless);
    EXPECT_EQ(p.options.level, "");
    EXPECT_EQ(p.options.frames, 1u);
    // Keeps a missing --frames apart from one that was given, which the default count of 1 alone
    // could not do.
    EXPECT_FALSE(p.options.framesGiven);
    EXPECT_EQ(p.options.tickMs, 10u);
    EXPECT_EQ(p.options.scale, 1);
    EXPECT_EQ(p.options.width, 640);
    EXPECT_EQ(p.options.height, 400);
    EXPECT_FALSE(p.options.fullscreen);
    EXPECT_FALSE(p.options.watch);
    EXPECT_FALSE(p.options.bench);
    EXPECT_EQ(p.options.screenshotEvery, 0u);
}

TEST(Options, HeadlessOptionsAreRead) {
    // Mixes options of different shapes: --screenshot-every takes two values, the interval 5 and
    // the folder "shots", the lone "-" is the value of --stats and not an option, and the word
    // left at the end is the level.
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

// The scale leaves the size fields alone: 1280x800 with --scale 2 still reads as 1280 and 800,
// with the 2 kept apart. The smallest and largest sides, 16 and 4096, are accepted, and so is a
// capital X.
TEST(Options, SizeIsReadInBothModesAndCombinesWithScale) {
    struct Case {
        std::vector<std::string> arguments;
        int width, height, scale;
    };
    const Case cases[] = {
        {{"--size", "1280x800"}, 1280, 800, 1},
        {{"--headless", "--size", "1920x1080"}, 1920, 1080, 1},
        {{"--size", "16X16"}, 16, 16, 1},
        {{"--headless", "--size", "4096x4096"}, 4096, 4096, 1},
        {{"--size", "1280x800", "--scale", "2"}, 1280, 800, 2},
        {{"--size", "1024x1024", "--scale", "16"}, 1024, 1024, 16}, // a 16384-pixel window at most
        {{"--scale", "16"}, 640, 400, 16},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.arguments);
        // Index 1 exists in every case, as the shortest lists hold an option and its value.
        ASSERT_FALSE(p.status) << c.arguments[1] << "\n" << p.err;
        EXPECT_EQ(p.options.width, c.width) << c.arguments[1];
        EXPECT_EQ(p.options.height, c.height) << c.arguments[1];
        EXPECT_EQ(p.options.scale, c.scale) << c.arguments[1];
    }
}

TEST(Options, RasterOptionsAreReadInBothModes) {
    for (const bool headless : {false, true}) {
        std::vector<std::string> arguments = {"--threads", "3", "--reference-raster", "level.dat"};
        if (headless) {
            // Goes to the front so that level.dat stays the last word.
            arguments.insert(arguments.begin(), "--headless");
        }
        const Parsed p = parse(arguments);
        EXPECT_FALSE(p.status) << p.err;
        EXPECT_EQ(p.options.threads, 3);
        EXPECT_TRUE(p.options.referenceRaster);
    }
    const Parsed defaults = parse({});
    EXPECT_EQ(defaults.options.threads, 0); // one per core
    EXPECT_FALSE(defaults.options.referenceRaster);
    // The default depends on the processor the test runs on, so it is compared with the function's
    // answer and not with a fixed kernel.
    EXPECT_EQ(defaults.options.spanKernel, bestSpanKernel());
}

TEST(Options, EverySpanKernelTheProcessorRunsIsChosenByNameInBothModesAndListedInTheHelp) {
    const std::string help = parse({"--help"}).out;
    // The list comes from the running processor, so the number of kernels tried here differs
    // between machines.
    for (const SpanKernel kernel : runnableSpanKernels()) {
        const std::string name(spanKernelName(kernel));
        for (const bool headless : {false, true}) {
            std::vector<std::string> arguments = {"--span-kernel", name, "level.dat"};
            if (headless) {
                arguments.insert(arguments.begin(), "--headless");
            }
            const Parsed p = parse(arguments);
            EXPECT_FALSE(p.status) << p.err;
            EXPECT_EQ(p.options.spanKernel, kernel) << name;
        }
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
    // A kernel of another processor is refused by name, with the list of those this one runs.
    for (const SpanKernel kernel : {SpanKernel::Scalar, SpanKernel::Sse2, SpanKernel::Avx2, SpanKernel::Neon,
                                    SpanKernel::Simd128, SpanKernel::Wide}) {
        // Kernels that do run here were covered by the loop above. Which ones reach the refusal
        // depends on the processor.
        if (!runsSpanKernel(kernel)) {
            const Parsed p = parse({"--span-kernel", std::string(spanKernelName(kernel))});
            ASSERT_TRUE(p.status);
            EXPECT_EQ(*p.status, ExitUsage);
            EXPECT_NE(p.err.find("does not run on this processor"), std::string::npos) << p.err;
            EXPECT_NE(p.err.find(runnableSpanKernelNames()), std::string::npos) << p.err;
        }
    }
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

    // The --headless after it must add nothing: the output has to be exactly the version line.
    const Parsed version = parse({"--version", "--headless"});
    ASSERT_TRUE(version.status);
    EXPECT_EQ(*version.status, 0);
    EXPECT_EQ(version.out, Options::versionText() + "\n");
    // rfind with position 0 can match at the very start only, so this is a test for the prefix.
    EXPECT_EQ(version.out.rfind("quarnel ", 0), 0u);
}

// Each case must end with ExitUsage, name its reason and print the usage on the error stream, with
// nothing on standard output.
TEST(Options, BadCommandLinesPrintTheReasonAndTheUsage) {
    struct Case {
        std::vector<std::string> arguments;
        const char* reason; // part of the message
    };
    // The sizes separate three kinds of mistake. Text that is not two numbers around an x, even
    // with a leading blank, gets the WIDTHxHEIGHT reason. Numbers that read well but lie outside
    // 16 to 4096 get the range, among them -640 and 99999999999, which would not fit a 32-bit int.
    // 1366 is in range but leaves 2 when divided by 4. With a scale the product counts too: 1028
    // times 16 is 16448, above 16384, while 1024 times 16 just fits.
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
        {{"--size", "1366x768"}, "multiple of 4"},
        {{"--headless", "--size", "12x400"}, "16 to 4096"},
        {{"--size", "640x4097"}, "16 to 4096"},
        {{"--size", "-640x400"}, "16 to 4096"},
        {{"--size", "640"}, "WIDTHxHEIGHT"},
        {{"--size", "640x"}, "WIDTHxHEIGHT"},
        {{"--size", "x400"}, "WIDTHxHEIGHT"},
        {{"--size", "640x400x2"}, "WIDTHxHEIGHT"},
        {{"--size", " 640x400"}, "WIDTHxHEIGHT"},
        {{"--size", "axb"}, "WIDTHxHEIGHT"},
        {{"--size", "99999999999x400"}, "16 to 4096"},
        {{"--size", "1028x1024", "--scale", "16"}, "16384"}, // the window would be too large
        {{"--threads", "0"}, "--threads"},
        {{"--threads", "two"}, "--threads"},
        {{"--span-kernel", "fastest"}, "'fastest' is not a span kernel; this processor runs scalar"},
        {{"--headless", "--span-kernel", "SSE2"}, "is not a span kernel"},
        {{"--span-kernel"}, "--span-kernel"},
    };
    for (const Case& c : cases) {
        // The whole command line, to name the failing case in the messages.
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
