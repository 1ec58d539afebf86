// The files and standard output of all three programs (quarnel, quarnel-mapc, quarnel-mapinfo):
// special and linked targets are written through, never replaced; a full disk (a file size limit
// set with ulimit) or /dev/full ends the run with a failure and never leaves half a file or line.
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quarnel {
namespace {

namespace fs = std::filesystem;

// Runs `command` (a program and its arguments) through the shell with `prelude` before it, e.g.
// "exec >/dev/full" or a file size limit.
test::RunResult runShell(const std::string& prelude, const std::vector<std::string>& command,
                         const std::string& folder) {
    // The word after the script becomes $0 and the command becomes "$@", whose quotes keep
    // arguments with blanks in one piece. exec puts the program in the place of the shell, so
    // redirections, limits and ignored signals set by the prelude stay in force, and the exit
    // status is the program's own.
    std::vector<std::string> argv{"/bin/sh", "-c", prelude + "; exec \"$@\"", "sh"};
    argv.insert(argv.end(), command.begin(), command.end());
    return test::runCommand(argv, folder);
}

// The shell prelude of a disk that holds at most `bytes` (rounded down to 512) per file; the
// signal the limit raises is ignored, so writes fail with EFBIG as on a full disk.
std::string fileLimit(std::uintmax_t bytes) {
    // ulimit -f counts blocks of 512 bytes here, so 4096 becomes 8, and anything below 512 becomes
    // 0. A signal ignored in the shell stays ignored after exec, which is how the trap reaches the
    // program.
    return "trap '' XFSZ; ulimit -f " + std::to_string(bytes / 512);
}

// The lines of text that are not the engine's log lines ("INFO: ", "ERROR: ") nor the
// compiler's warnings.
std::vector<std::string> ownLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type at = 0;
    // Text after the last newline counts as a line, while a final newline adds no empty one. Blank
    // lines in between are kept, so they count in the tests that expect exactly one line.
    while (at < text.size()) {
        std::string::size_type end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(at, end - at);
        if (line.rfind("INFO: ", 0) != 0 && line.rfind("ERROR: ", 0) != 0 &&
            line.find(": warning: ") == std::string::npos) {
            lines.push_back(line);
        }
        at = end + 1;
    }
    return lines;
}

// Reads a FIFO until its writer closes it, on a thread of its own; opened without blocking, so
// a program that never opens the FIFO leaves the reader waiting only until `finish`.
class FifoReader {
public:
    // Opening a FIFO for reading with O_NONBLOCK succeeds at once, even without a writer.
    // Construct the reader before starting the program: its open for writing then finds a reader
    // and need not wait.
    explicit FifoReader(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {
        reader = std::thread([this] {
            // An upper limit for the whole read, so a writer that never closes cannot hold the
            // test for ever.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            pollfd wait{fd, POLLIN, 0};
            // poll waits 20 ms at most, so the stop flag and the deadline are looked at regularly
            // even when no data comes.
            while (!stop && std::chrono::steady_clock::now() < until && ::poll(&wait, 1, 20) >= 0) {
                char buffer[4096];
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                // A read of 0 alone does not end the loop, because it is also the answer before
                // any writer has opened the FIFO. POLLHUP tells that a writer was there and has
                // closed. A negative result, as when the writer is connected but has sent nothing
                // yet, just leads to the next poll.
                if (got > 0) {
                    text.append(buffer, static_cast<std::size_t>(got));
                } else if (got == 0 && (wait.revents & POLLHUP) != 0) {
                    break; // the writer has been and gone
                }
            }
        });
    }
    ~FifoReader() { finish(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    // Waits for the end of the text (or gives up after a short grace when nothing came).
    std::string finish() {
        // Makes a second call harmless: the destructor calls this again after a test has done so,
        // and by then the thread is joined and the descriptor closed.
        if (reader.joinable()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stop = text.empty();
            reader.join();
            ::close(fd);
        }
        return text;
    }

private:
    int fd;
    std::string text;
    // Set by the thread that calls finish() and read by the reader's loop, hence atomic.
    std::atomic<bool> stop{false};
    std::thread reader;
};

// Gives each test a folder of its own with both kinds of input: a binary level for quarnel and
// mapinfo, and a description made from it for the compiler.
class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        level = dir.file("level.dat");
        test::writeLevel(test::testLevel(), level);
        // A description to compile: the test level decompiled.
        const test::RunResult made = runShell("true", {QUARNEL_MAPC, "--decompile", level, "-o", "source"}, dir.path());
        // A fatal failure in SetUp keeps the test body from running, so no test starts without its
        // description.
        ASSERT_EQ(made.status, 0) << made.err;
        source = dir.file("source/level.toml");
    }

    test::TempDir dir;
    std::string level;
    std::string source;
};

// How each program writes a file to TARGET.
struct Writer {
    const char* name;
    // One signature for all three, so the tests can loop over them. The compiler reads the source,
    // the two quarnel commands read the level.
    std::vector<std::string> (*command)(const std::string& level, const std::string& source,
                                        const std::string& target);
};

const Writer writers[] = {
    {"mapc -o",
     [](const std::string&, const std::string& source, const std::string& target) {
         return std::vector<std::string>{QUARNEL_MAPC, source, "-o", target};
     }},
    {"quarnel --screenshot",
     [](const std::string& level, const std::string&, const std::string& target) {
         return std::vector<std::string>{test::programPath(), "--headless", "--screenshot", target, level};
     }},
    {"quarnel --stats",
     [](const std::string& level, const std::string&, const std::string& target) {
         return std::vector<std::string>{test::programPath(), "--headless", "--frames", "3", "--stats", target, level};
     }},
};

// Runs each command twice, into a plain file and into a FIFO, and expects the same number of bytes
// from both. Sizes are compared and not the contents.
TEST_F(Outputs, AFifoTargetIsWrittenIntoAndStaysAFifo) {
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        // What the same command writes into a plain file.
        const test::RunResult plain = runShell("true", writer.command(level, source, dir.file("plain")), dir.path());
        ASSERT_EQ(plain.status, 0) << plain.err;
        const std::string fifo = dir.file("fifo");
        // The FIFO of the previous writer is still there, and mkfifo fails on a name that exists.
        // On the first round there is nothing to remove, which is no error.
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        FifoReader reader(fifo);
        const test::RunResult run = runShell("true", writer.command(level, source, fifo), dir.path());
        const std::string received = reader.finish();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::is_fifo(fifo)) << "the FIFO was replaced";
        EXPECT_EQ(received.size(), test::readFile(dir.file("plain")).size());
        // Looks for a temporary file left beside the target, whose name would contain ".part".
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
        }
    }
}

TEST_F(Outputs, ASymbolicLinkIsWrittenThroughAndKept) {
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        const test::RunResult plain = runShell("true", writer.command(level, source, dir.file("plain")), dir.path());
        ASSERT_EQ(plain.status, 0) << plain.err;
        // Unlike create_directory's stricter relatives, this accepts a folder that is there
        // already, as it is from the second writer on.
        fs::create_directories(dir.path() / "elsewhere");
        for (const bool destinationExists : {true, false}) {
            SCOPED_TRACE(destinationExists ? "the link names a file" : "the link names nothing yet");
            const std::string destination = dir.file("elsewhere/real");
            const std::string link = dir.file("link");
            // Removes the link itself and not the file it names, so the destination has to be
            // removed separately. Without that, the second round would still find the file of the
            // first.
            fs::remove(link);
            fs::remove(destination);
            if (destinationExists) {
                // Twelve bytes that must be gone afterwards: output appended to them would make
                // the size below differ from the plain file's.
                test::writeFile(destination, "old contents");
            }
            fs::create_symlink("elsewhere/real", link); // relative to the link's folder
            const test::RunResult run = runShell("true", writer.command(level, source, link), dir.path());
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced";
            EXPECT_EQ(test::readFile(destination).size(), test::readFile(dir.file("plain")).size());
        }
    }
}

// Covers each way these programs fill standard output, and a compiler whose output file is
// /dev/full itself. A program that ignored the failed write would end with 0 and fail here.
TEST_F(Outputs, ALostWriteToStandardOutputEndsWithAFailureAndOneLine) {
    struct Case {
        const char* name;
        std::vector<std::string> command;
    };
    const Case cases[] = {
        {"quarnel --help", {test::programPath(), "--help"}},
        {"quarnel --version", {test::programPath(), "--version"}},
        {"quarnel --bench", {test::programPath(), "--headless", "--bench", "--frames", "2", level}},
        {"quarnel --stats -", {test::programPath(), "--headless", "--frames", "2", "--stats", "-", level}},
        {"mapinfo", {QUARNEL_MAPINFO, level}},
        {"mapinfo --json", {QUARNEL_MAPINFO, "--json", level}},
        {"mapinfo --help", {QUARNEL_MAPINFO, "--help"}},
        {"mapc --help", {QUARNEL_MAPC, "--help"}},
        {"mapc -o /dev/full", {QUARNEL_MAPC, source, "-o", "/dev/full"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shell redirects its own standard output and the program inherits it. Writes to
        // /dev/full fail with ENOSPC, whose text is looked for below.
        const test::RunResult run = runShell("exec >/dev/full", c.command, dir.path());
        ASSERT_TRUE(run.status);
        EXPECT_NE(*run.status, 0);
        // Without the log lines and warnings, exactly one line must remain: the failure is told
        // once, not for each lost write.
        const std::vector<std::string> lines = ownLines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_NE(lines[0].find("No space left on device"), std::string::npos) << lines[0];
    }
}

// Runs argv in folder with its standard output a pipe whose reader is gone before the program
// starts (as `| head` after head has ended) and its standard error in errFile. The wait status.
int runIntoClosedPipe(const std::vector<std::string>& argv, const std::string& folder, const std::string& errFile) {
    int ends[2];
    if (::pipe(ends) != 0) {
        return -1;
    }
    ::close(ends[0]);
    // The read end was closed before the fork, so neither process holds it. A copy left open in
    // either one would keep the pipe alive, and the program's writes would not fail.
    const pid_t child = ::fork();
    if (child == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A failed step ends the child with 127, which matches none of the statuses the test
        // expects. _exit skips the exit handlers and the buffered output that the child has copied
        // from the test runner.
        if (err < 0 || ::dup2(ends[1], 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(folder.c_str()) != 0) {
            ::_exit(127);
        }
        // execv wants an array of char pointers closed by a null one. The pointers lead into
        // argv's strings, which outlive the call.
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        ::signal(SIGPIPE, SIG_DFL); // as a shell starts it, whatever the test runner set
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    // Returned undecoded, so the caller can tell a normal exit from a death by signal with
    // WIFEXITED and WIFSIGNALED.
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST_F(Outputs, AClosedPipeEndsWithTheFailureStatusAndOneLineNotASignal) {
    struct Case {
        const char* name;
        std::vector<std::string> command;
        int status;
    };
    // The expected status differs by program: 1 from quarnel, 3 from mapinfo.
    const Case cases[] = {
        {"quarnel --stats -", {test::programPath(), "--headless", "--frames", "2", "--stats", "-", level}, 1},
        {"quarnel --bench", {test::programPath(), "--headless", "--bench", "--frames", "2", level}, 1},
        {"mapinfo", {QUARNEL_MAPINFO, level}, 3},
        {"mapinfo --json", {QUARNEL_MAPINFO, "--json", level}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string errFile = dir.file("err.txt");
        const int status = runIntoClosedPipe(c.command, dir.path(), errFile);
        // With SIGPIPE at its default, a program that does nothing about it is killed at its first
        // write into the closed pipe and fails here.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::vector<std::string> lines = ownLines(test::readFile(errFile));
        ASSERT_EQ(lines.size(), 1u) << test::readFile(errFile);
        EXPECT_NE(lines[0].find("Broken pipe"), std::string::npos) << lines[0];
    }
}

// These names lead to a pipe that is already open, so replacing or renaming over them cannot work.
// bash runs the commands because >(cat) is not part of the plain shell's language.
TEST_F(Outputs, PipesNamedThroughTheKernelsLinksAreWrittenInto) {
    struct Case {
        const char* name;
        std::string command; // run by bash, with $Q the program, $M the compiler, $L the level, $S the source
        // A std::string and not a char pointer, because the compiler's case expects a zero byte at
        // the front. It is built with its length, 4, as a C string would end at once.
        std::string expected; // in what reaches the end of the pipe
    };
    const Case cases[] = {
        {"--stats /dev/stdout", "$Q --headless --frames 2 --stats /dev/stdout $L", "\"frame\":2"},
        {"--stats /dev/fd/3", "$Q --headless --frames 2 --stats /dev/fd/3 $L 3>&1", "\"frame\":2"},
        {"--stats >(cat)", "$Q --headless --frames 2 --stats >(cat) $L; wait", "\"frame\":2"},
        {"mapc -o /dev/stdout", "$M $S -o /dev/stdout", std::string("\x00\x0b\x04\x2b", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything in the braces writes into cat, so standard output is a pipe. The status goes
        // to the error stream, which keeps it out of the output being checked.
        const test::RunResult run = test::runCommand(
            {"/bin/bash", "-c", "Q=\"$1\" M=\"$2\" L=\"$3\" S=\"$4\"; { " + c.command + "; echo \"status $?\" >&2; } | cat",
             "bash", test::programPath(), QUARNEL_MAPC, level, source},
            dir.path());
        EXPECT_NE(run.err.find("status 0"), std::string::npos) << run.err;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out.substr(0, 200);
    }
}

// The limit of 4096 bytes is 8 blocks, far too little for the lines of 1000 frames, so the run
// must break off on the way.
TEST_F(Outputs, StatisticsOnAFullDiskStopAtTheFirstFailedLineAndKeepWholeLines) {
    const test::RunResult run = runShell(
        fileLimit(4096), {test::programPath(), "--headless", "--frames", "1000", "--stats", "stats.jsonl", level},
        dir.path());
    ASSERT_TRUE(run.status);
    EXPECT_EQ(*run.status, 1);
    EXPECT_NE(run.err.find("cannot write the statistics"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    const std::string text = test::readFile(dir.file("stats.jsonl"));
    ASSERT_FALSE(text.empty());
    // The limit can fall in the middle of a line, so a final newline shows that the part of a line
    // that did fit was taken back.
    EXPECT_EQ(text.back(), '\n') << "half a line was left";
    const std::vector<std::string> lines = test::readLines(dir.file("stats.jsonl"));
    for (const std::string& line : lines) {
        EXPECT_EQ(line.front(), '{');
        EXPECT_EQ(line.back(), '}');
    }
    // Stopped at the failure instead of rendering all frames: the next frame number is the last.
    EXPECT_EQ(test::statsNumber(lines.back(), "frame"), static_cast<double>(lines.size()));
    EXPECT_LT(lines.size(), 1000u);
}

TEST_F(Outputs, APictureOrFolderThatDoesNotFitLeavesNothingBehind) {
    // The full-size outputs first, to set a limit each of them exceeds.
    ASSERT_EQ(runShell("true", {test::programPath(), "--headless", "--screenshot", "whole.png", level}, dir.path()).status,
              0);
    std::uintmax_t largest = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path() / "source")) {
        if (entry.is_regular_file()) {
            largest = std::max(largest, entry.file_size());
        }
    }
    // Keeps the subtraction of 600 below from wrapping round, as the sizes are unsigned.
    ASSERT_GT(largest, 1024u);
    ASSERT_GT(fs::file_size(dir.path() / "whole.png"), 1024u);
    struct Case {
        const char* name;
        std::uintmax_t limit;
        std::vector<std::string> command;
        std::string output;
    };
    // Taking off 600 bytes and then rounding down to 512 keeps the limit close under the size, so
    // the write fails near its end. For 10000 bytes it is 9400, or 18 blocks, which is 9216 bytes.
    const Case cases[] = {
        {"screenshot", fs::file_size(dir.path() / "whole.png") - 600,
         {test::programPath(), "--headless", "--screenshot", "cut.png", level}, "cut.png"},
        {"decompile", largest - 600, {QUARNEL_MAPC, "--decompile", level, "-o", "cut"}, "cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::RunResult run = runShell(fileLimit(c.limit), c.command, dir.path());
        ASSERT_TRUE(run.status);
        EXPECT_EQ(*run.status, 1) << run.err;
        EXPECT_FALSE(fs::exists(dir.path() / c.output));
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
        }
    }
}

TEST_F(Outputs, AKilledRunLeavesOnlyWholePictures) {
    test::ChildProcess program;
    ASSERT_TRUE(program.start(
        {test::programPath(), "--headless", "--frames", "100000", "--screenshot-every", "1", "shots", level},
        dir.path()));
    auto pictures = [&] {
        std::vector<fs::path> found;
        // The folder does not exist until the program makes it. With an error code the iterator
        // then starts at its end instead of throwing, and the list is empty.
        std::error_code missing;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() / "shots", missing)) {
            // A temporary such as frame-000001.png.part-... has a different extension, so files
            // still being written are not counted as pictures.
            if (entry.path().extension() == ".png") {
                found.push_back(entry.path());
            }
        }
        return found;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Stops at 20 pictures, at the program's end or after 60 seconds. The count is asserted
    // further down, so the last two cannot pass unnoticed.
    while (pictures().size() < 20 && program.running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(program.pid(), SIGKILL); // in the middle of writing one, as likely as not
    program.wait(30000);
    // Listed again after the program has ended, since more pictures may have been finished between
    // the last look and the kill.
    const std::vector<fs::path> shots = pictures();
    ASSERT_GE(shots.size(), 20u);
    for (const fs::path& shot : shots) {
        test::Png png;
        std::string error;
        EXPECT_TRUE(test::readPng(shot.string(), png, error)) << shot << ": " << error;
    }
}

TEST_F(Outputs, ASignalLeavesNoTemporaryAndALaterRunClearsAKilledRunsLeftovers) {
    test::ChildProcess program;
    ASSERT_TRUE(program.start(
        {test::programPath(), "--headless", "--frames", "100000", "--screenshot-every", "1", "shots", level},
        dir.path()));
    // Searches for a part of the name, so ".png" also matches temporaries. That does for the wait
    // below, which just needs a run well under way.
    auto named = [&](const std::string& part) {
        std::vector<fs::path> found;
        std::error_code missing;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() / "shots", missing)) {
            if (entry.path().filename().string().find(part) != std::string::npos) {
                found.push_back(entry.path());
            }
        }
        return found;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (named(".png").size() < 20 && program.running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Kept because the number is needed after the program has ended, to build the name of its
    // leftover.
    const int dead = program.pid();
    ::kill(dead, SIGTERM);
    // SIGTERM is 15, so the expected status is 143.
    EXPECT_EQ(program.wait(30000), 128 + SIGTERM);
    EXPECT_TRUE(named(".part-").empty());

    // As kill -9 leaves them: one of the run that has ended, one of a program still running (this test).
    const fs::path leftover = dir.path() / "shots" / ("frame-000001.png.part-" + std::to_string(dead) + "-a1b2c3");
    // Both names have the same form and differ in the process number. The later run must clear the
    // one whose process is gone and leave the one whose process, this test, is alive.
    const fs::path live = dir.path() / "shots" / ("frame-000002.png.part-" + std::to_string(::getpid()) + "-d4e5f6");
    test::writeFile(leftover.string(), "cut");
    test::writeFile(live.string(), "being written");
    const test::RunResult later =
        test::runCommand({test::programPath(), "--headless", "--frames", "1", "--screenshot-every", "1", "shots", level},
                         dir.path());
    EXPECT_EQ(later.status, 0) << later.err;
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(live));
}

TEST_F(Outputs, TheDecompilerWritesOnlyWhatCompilesBackAndOnlyIntoANewOrEmptyFolder) {
    // The engine loads a level whose camera lies outside every zone; no description may say so.
    LevelData outside = test::testLevel();
    // Far from the zones of the test level on both ground axes.
    outside.camera.position = {1.0e5, 64.0, 1.0e5};
    test::writeLevel(outside, dir.file("outside.dat"));
    const test::RunResult refused = test::runCommand({QUARNEL_MAPC, "--decompile", "outside.dat", "-o", "out"}, dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("would not compile back"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("out/level.toml:"), std::string::npos) << refused.err; // the compiler's reasons
    EXPECT_FALSE(fs::exists(dir.path() / "out"));

    fs::create_directory(dir.path() / "old");
    // Any file in the folder is enough for a refusal, even one whose name is not level.toml.
    test::writeFile(dir.file("old/t9.png"), "an earlier level's");
    const test::RunResult full = test::runCommand({QUARNEL_MAPC, "--decompile", level, "-o", "old"}, dir.path());
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("holds files already"), std::string::npos) << full.err;
    // The refusal has to come before the first file is written, or old and new files would be
    // mixed.
    EXPECT_FALSE(fs::exists(dir.path() / "old/level.toml"));

    // An existing folder is accepted as long as it is empty, so a folder made beforehand works as
    // a target.
    fs::create_directory(dir.path() / "empty");
    const test::RunResult fresh = test::runCommand({QUARNEL_MAPC, "--decompile", level, "-o", "empty"}, dir.path());
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_TRUE(fs::exists(dir.path() / "empty/level.toml"));
}

TEST_F(Outputs, APlaceThatCannotBeWrittenIsRefusedBeforeTheFirstFrame) {
    // Two paths in a folder that does not exist, and the working folder itself, which cannot be
    // written as a picture.
    const std::vector<std::string> places[] = {
        {"--screenshot", "nofolder/x.png"},
        {"--stats", "nofolder/s.jsonl"},
        {"--screenshot", "."},
    };
    for (const std::vector<std::string>& place : places) {
        SCOPED_TRACE(place[1]);
        // With this many frames a late failure would not come in any reasonable time. The
        // statistics go to standard output, so the first rendered frame would show there.
        std::vector<std::string> command{test::programPath(), "--headless", "--frames", "100000000", "--stats",
                                         "-",                 place[0],     place[1],   level};
        // Here the statistics file is the place under test, so it takes the position of the "-"
        // instead of a second --stats being added.
        if (place[0] == "--stats") {
            command = {test::programPath(), "--headless", "--frames", "100000000", "--stats", place[1], level};
        }
        const test::RunResult run = runShell("true", command, dir.path());
        ASSERT_TRUE(run.status) << "still rendering";
        EXPECT_EQ(*run.status, 1);
        EXPECT_EQ(run.out, "") << "a frame was rendered";
        const std::vector<std::string> lines = ownLines(run.err);
        // One line that names the place as it was given, with no second message after it.
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_NE(lines[0].find(place[1]), std::string::npos) << lines[0];
    }
}

} // namespace
} // namespace quarnel
