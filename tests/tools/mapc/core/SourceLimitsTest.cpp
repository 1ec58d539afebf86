// The bounds a source keeps before it is parsed: crafted sources of a few bytes that would
// overflow the parser's stack, and large ones that would take gigabytes, are refused at once with
// the place where they pass the bound.
#include "CompileHelpers.h"

#include "mapc/core/SourceLimits.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace quarnel::test {
namespace {

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

struct LimitCase {
    const char* name;
    std::string text;
    std::string place; // where the error stands
    std::string message;
};

TEST(SourceLimits, CraftedSourcesAreRefusedBeforeTheyAreParsed) {
    const std::string level =
        basicTextures() + zoneSection("hall", "[0, 0, 256, 256]") + cameraSection("hall", "[128, 128]");
    const int after = int(std::count(level.begin(), level.end(), '\n')) + 1;
    const std::string line = "test.toml:" + std::to_string(after);
    const LimitCase cases[] = {
        {"a dotted key of 40000 parts", level + "[" + repeated("a.", 39999) + "a]\n", line + ":67",
         "error: a dotted key of more than 32 parts"},
        {"a dotted key as a value's name", level + "[extra]\n" + repeated("k.", 40) + "k = 1\n",
         "test.toml:" + std::to_string(after + 1) + ":66", "error: a dotted key of more than 32 parts"},
        {"arrays 40000 deep", level + "x = " + repeated("[", 40000) + repeated("]", 40000) + "\n",
         line + ":37", "error: arrays and tables nest more than 32 deep here"},
        {"inline tables 100 deep",
         level + "x = " + repeated("{ a = ", 100) + "1" + repeated(" }", 100) + "\n", line + ":197",
         "error: arrays and tables nest more than 32 deep here"},
        {"an array of 8 million numbers", level + "x = [" + repeated("1,", 8'000'000) + "1]\n", line,
         "error: the description holds more than 8000000 values"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Compiled out = compileText(c.text);
        ASSERT_FALSE(out.ok);
        ASSERT_EQ(out.diagnostics.getErrorCount(), 1) << out.diagnostics.format();
        const std::string messages = out.diagnostics.format();
        EXPECT_EQ(messages.rfind(c.place + ":", 0), 0u) << messages;
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
}

// What looks like nesting or a long key inside strings and comments is text, not structure.
TEST(SourceLimits, StringsAndCommentsAreSkipped) {
    const std::string deep = repeated("[", 100) + repeated("a.", 100);
    const std::string level = basicTextures() + "# " + deep + "\n" + zoneSection("hall", "[0, 0, 256, 256]") +
                              cameraSection("hall", "[128, 128]") + "\n[[sprites]]\nname = \"" + deep +
                              "\"\nfile = '''" + deep + "\n" + deep + "'''\n";
    mapc::Diagnostics diagnostics;
    EXPECT_TRUE(mapc::SourceLimits::check(level, "test.toml", diagnostics)) << diagnostics.format();
    EXPECT_EQ(diagnostics.getErrorCount(), 0);
    // The demo holds nothing near the bounds.
    const Compiled demo = compileFile(QUARNEL_DEMO_LEVEL);
    EXPECT_TRUE(demo.ok) << demo.diagnostics.format();
}

// A file larger than the cap is refused from its size, before a byte of it is read (this one is
// sparse: reading it would take 64 MiB of zeros).
TEST(SourceLimits, AFileLargerThanTheCapIsRefusedFromItsSize) {
    TempDir dir;
    const std::string path = dir.file("huge.toml");
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(mapc::SourceLimits::MaxBytes) + 1), 0);
    ::close(fd);
    const Compiled out = compileFile(path);
    ASSERT_FALSE(out.ok);
    EXPECT_EQ(out.diagnostics.format(),
              path + ": error: the description is 67108865 bytes, more than the 67108864 "
                     "a level description may be\n");
}

} // namespace
} // namespace quarnel::test
