// Helpers of the host tests: running the real quarnel program, the test level, reading PNG files
// back and picking fields out of statistics lines. Temporary folders are the suite-wide TempDir.
#pragma once

#include "levelfile/LevelData.h"
#include "support/TempDir.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarnel::test {

// Environment changes for a child: a value sets the variable, nullopt removes it.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A program started in the background with its standard output and error in files.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `arguments[0]` (a path) in `folder`. Descriptors without close-on-exec are inherited.
    bool start(const std::vector<std::string>& arguments, const std::string& folder,
               const EnvChanges& env = {});
    // Waits at most timeoutMs for the end; the exit status, or nullopt when it is still running or
    // ended by a signal.
    std::optional<int> wait(int timeoutMs);
    bool running();
    // Ends the child (SIGTERM, then SIGKILL) if it still runs.
    void stop();
    std::string output() const;
    std::string errors() const;
    int pid() const { return child; }

private:
    int child = -1;
    bool reaped = false;
    int status = 0;
    std::string outPath;
    std::string errPath;
};

struct RunResult {
    std::optional<int> status; // nullopt: killed or timed out
    std::string out;
    std::string err;
};

// The quarnel program this build made.
std::string programPath();
// Runs quarnel with the arguments in `folder` and waits for it (a minute at most).
RunResult runProgram(const std::vector<std::string>& arguments, const std::string& folder,
                     const EnvChanges& env = {});
// Runs any program (argv[0] a path) in `folder` and waits for it the same way.
RunResult runCommand(const std::vector<std::string>& argv, const std::string& folder, const EnvChanges& env = {});

// A level whose six box faces each have their own two-colour checker texture, in a long box from
// (-256, 0, -256) to (256, 256, 8192); the camera at (0, 64, 0) in zone 1 looking along +z.
LevelData testLevel();
void writeLevel(const LevelData& level, const std::string& path);

struct Png {
    int width = 0;
    int height = 0;
    int colorType = -1;
    int bitDepth = 0;
    std::vector<std::uint8_t> rgb; // 3 bytes per pixel, rows top first
    std::array<std::uint8_t, 3> at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};
// Reads an 8-bit RGB PNG with libpng; false (with a reason) for anything else.
bool readPng(const std::string& path, Png& png, std::string& error);

std::string readFile(const std::string& path);
std::vector<std::string> readLines(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);

// A statistics line's numeric field ("frame", "zone", ...) and its three-number lists.
std::optional<double> statsNumber(const std::string& line, const std::string& name);
std::optional<std::array<double, 3>> statsVector(const std::string& line, const std::string& name);
// The line without its "tick" field, for comparing runs whose clocks differ.
std::string withoutTick(const std::string& line);

// Whether the engine paints its frame buffer at all: the renderer set up by Engine::resize paints
// the picture mid grey. Picture checks wait for it; until then the buffer stays black.
bool engineDraws();
// The text a picture test skips with while engineDraws() is false.
constexpr const char* waitsForRenderer =
    "waits for the renderer: after Engine::resize the frame buffer is still all black";

} // namespace quarnel::test
