// The named inputs of all three programs (quarnel's level and input script, quarnel-mapinfo's and
// quarnel-mapc --decompile's level): a FIFO, a device or a folder is refused at once with its
// reason, instead of a program that waits for a writer or reads without end.
#include "host/ExitStatus.h"
#include "host/LevelBuilder.h"

#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace quarnel {
namespace {

// Twelve runs: four ways of naming an input, each with a FIFO, an endless device and a folder. The
// real level is there for the --input case, so that the script is the one bad file on that command
// line.
TEST(Inputs, NamedInputsThatAreNotRegularFilesAreRefusedAtOnce) {
    test::TempDir dir;
    const std::string level = dir.file("level.dat");
    test::writeLevel(test::testLevel(), level);
    // Nobody opens this FIFO for writing, so a program that opened it for reading in the usual
    // blocking way would hang.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // A link rather than the device itself, so the check has to look at what the link leads to.
    // Reading /dev/zero never meets an end of file.
    std::filesystem::create_symlink("/dev/zero", dir.file("zero"));
    std::filesystem::create_directory(dir.file("folder"));

    struct Program {
        const char* what;
        // Lambdas without captures convert to this plain function pointer. They share one
        // signature, though the level matters to the --input case alone.
        std::vector<std::string> (*arguments)(const std::string& input, const std::string& level);
        int status;
    };
    const Program programs[] = {
        {"quarnel LEVEL", [](const std::string& input, const std::string&) {
             return std::vector<std::string>{QUARNEL_PROGRAM, "--headless", input};
         }, ExitMissingFile},
        {"quarnel --input", [](const std::string& input, const std::string& level) {
             return std::vector<std::string>{QUARNEL_PROGRAM, "--headless", "--input", input, level};
         }, ExitFailure},
        {"quarnel-mapinfo", [](const std::string& input, const std::string&) {
             return std::vector<std::string>{QUARNEL_MAPINFO, input};
         }, 2},
        {"quarnel-mapc --decompile", [](const std::string& input, const std::string&) {
             return std::vector<std::string>{QUARNEL_MAPC, "--decompile", input, "-o", "out"};
         }, 1},
    };
    for (const Program& program : programs) {
        for (const char* input : {"fifo", "zero", "folder"}) {
            SCOPED_TRACE(std::string(program.what) + " " + input);
            // The programs run inside the temporary folder, so the bare names "fifo", "zero" and
            // "folder" resolve there and come back unchanged in the message.
            const test::RunResult result = test::runCommand(program.arguments(input, level), dir.path());
            EXPECT_EQ(result.status, program.status) << result.err;
            // Both streams are searched together, so the test does not fix which of them carries
            // the message.
            EXPECT_NE((result.err + result.out).find(std::string(input) + " is not a regular file"),
                      std::string::npos)
                << result.err << result.out;
        }
    }
}

TEST(Inputs, AWatchedLevelSwappedForAFifoOrADeviceIsRefusedWhenRebuilt) {
    test::TempDir dir;
    const std::string level = dir.file("level.dat");
    test::writeLevel(test::testLevel(), level);
    LevelBuilder builder(level);
    ASSERT_TRUE(builder.build());
    struct Swap {
        const char* what;
        // Returns void because ASSERT_EQ in the FIFO lambda needs a function it can return from
        // without a value. A failure there leaves the lambda, not the test.
        void (*make)(const std::string& path);
    };
    const Swap swaps[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
    };
    for (const Swap& swap : swaps) {
        SCOPED_TRACE(swap.what);
        // Clears the name first, since mkfifo and create_symlink both fail on one that exists. In
        // the second round this removes the FIFO of the first.
        std::filesystem::remove(level);
        swap.make(level);
        EXPECT_FALSE(builder.build());
        EXPECT_NE(builder.getFirstError().find("is not a regular file"), std::string::npos) << builder.getFirstError();
    }
}

} // namespace
} // namespace quarnel
