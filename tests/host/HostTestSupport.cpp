// Process, file and picture helpers of the host tests.
#include "HostTestSupport.h"

#include "engine/Canvas3D.h"
#include "levelfile/MapWriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts programs as child processes with their output caught in files, builds the level they can
// be fed, and reads back text, pictures and statistics lines. runProgram() puts the program's path
// before the arguments and hands over to runCommand(), which takes one ChildProcess through
// start(), wait() and, when no exit status came back, stop(), then reads both output files. The
// pid, the reaped flag and the raw status are shared by wait(), running() and stop(), so a child
// whose end has been collected is not signalled again.
extern char** environ;

namespace quarnel::test {

// A test that returns early still ends its child here; the destructor can block for about five
// seconds when the child ignores SIGTERM.
ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::start(const std::vector<std::string>& arguments, const std::string& folder,
                         const EnvChanges& env) {
    // The counter is shared by all objects of the class, so two children started in the same
    // folder write to different files.
    static int serial = 0;
    ++serial;
    outPath = folder + "/child-" + std::to_string(serial) + ".out";
    errPath = folder + "/child-" + std::to_string(serial) + ".err";

    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        environment.emplace_back(*e);
    }
    for (const auto& [name, value] : env) {
        const std::string prefix = name + "=";
        // The "=" in the prefix keeps longer names apart: a change to HOME removes "HOME=/x" but
        // leaves "HOMEDIR=/y". Removing comes first, so a set variable ends up with one entry and
        // a nullopt value leaves none.
        std::erase_if(environment, [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
        if (value) {
            environment.push_back(prefix + *value);
        }
    }
    std::vector<char*> argv;
    for (const std::string& a : arguments) {
        // The pointers borrow the strings of `arguments` and `environment`, so neither vector may
        // change before the spawn call. The casts only satisfy the char* signature.
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they were added. Both output files are opened
    // before the change of folder, so a relative `folder` is not applied twice; a relative program
    // path is looked up after it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno, hence
    // strerror(failed).
    if (failed != 0) {
        ADD_FAILURE() << "cannot start " << arguments[0] << ": " << std::strerror(failed);
        return false;
    }
    child = pid;
    reaped = false;
    return true;
}

// Polls every 10 ms and counts the sleeps, not the clock, so the limit is approximate. The first
// poll comes before the limit is tested, so a timeout of 0 still notices a child that has ended.
// Once reaped, the stored status is used and later calls give the same answer.
std::optional<int> ChildProcess::wait(int timeoutMs) {
    if (child < 0) {
        return std::nullopt;
    }
    for (int waited = 0; !reaped; waited += 10) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            reaped = true;
            break;
        }
        if (waited >= timeoutMs) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return std::nullopt;
}

bool ChildProcess::running() {
    if (child < 0 || reaped) {
        return false;
    }
    // Collecting the child here keeps its status in the member, so a wait() that follows can still
    // report the exit status.
    if (::waitpid(child, &status, WNOHANG) == child) {
        reaped = true;
        return false;
    }
    return true;
}

void ChildProcess::stop() {
    if (child < 0 || reaped) {
        return;
    }
    ::kill(child, SIGTERM);
    // wait() also gives nullopt for a child that SIGTERM killed, so `reaped` decides whether
    // SIGKILL is needed. Without that test the signal would go to a pid the system may have given
    // away again.
    if (!wait(5000).has_value() && !reaped) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        reaped = true;
    }
}

// The file is read afresh on each call, so during a run this gives what the child has written so
// far.
std::string ChildProcess::output() const {
    return readFile(outPath);
}

std::string ChildProcess::errors() const {
    return readFile(errPath);
}

std::string programPath() {
    return QUARNEL_PROGRAM;
}

RunResult runProgram(const std::vector<std::string>& arguments, const std::string& folder,
                     const EnvChanges& env) {
    std::vector<std::string> argv{programPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runCommand(argv, folder, env);
}

RunResult runCommand(const std::vector<std::string>& argv, const std::string& folder, const EnvChanges& env) {
    ChildProcess process;
    RunResult result;
    // A failed start has already been recorded as a test failure; the caller gets no status and
    // empty texts.
    if (!process.start(argv, folder, env)) {
        return result;
    }
    result.status = process.wait(60000);
    // No status means a timeout or death by signal; in the second case the child is already reaped
    // and stop() returns at once. The files are read afterwards, so output written before a
    // timeout is kept.
    if (!result.status) {
        process.stop();
    }
    result.out = process.output();
    result.err = process.errors();
    return result;
}

LevelData testLevel() {
    LevelData level = LevelData::minimal();
    // Emptying both lists makes the numbering start at 0, so face, material and texture f all
    // share one number.
    level.textures.clear();
    level.materials.clear();
    // Face f gets texture f: a 4 x 4 checker of two colours of its own.
    const std::uint8_t colours[6][2][3] = {
        {{200, 40, 40}, {90, 20, 20}},  {{40, 200, 40}, {20, 90, 20}},  {{40, 40, 200}, {20, 20, 90}},
        {{200, 200, 40}, {90, 90, 20}}, {{200, 40, 200}, {90, 20, 90}}, {{40, 200, 200}, {20, 90, 90}},
    };
    for (int f = 0; f < 6; ++f) {
        TextureRecord texture;
        texture.width = 32;
        texture.height = 32;
        texture.setColor(0, colours[f][0][0], colours[f][0][1], colours[f][0][2]);
        texture.setColor(1, colours[f][1][0], colours[f][1][1], colours[f][1][2]);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Squares are 8 pixels wide: pixel (7, 0) has colour 0, (8, 0) has 1 and (8, 8)
                // has 0 again.
                texture.pixels.push_back(static_cast<std::uint8_t>(((x / 8) + (y / 8)) % 2));
            }
        }
        level.textures.push_back(texture);
        level.materials.push_back({f, {f}});
    }
    level.zones.clear();
    level.zones.push_back(ZoneRecord::box(1, {-256.0, 0.0, -256.0}, {256.0, 256.0, 8192.0}, 0));
    for (std::size_t f = 0; f < level.zones[0].tiles.size(); ++f) {
        level.zones[0].tiles[f].materialId = static_cast<std::int32_t>(f);
    }
    level.skyBoxMaterials = {0, 1, 2, 3, 4, 5};
    return level;
}

// ASSERT_TRUE leaves only this function; the calling test goes on with the failure recorded.
void writeLevel(const LevelData& level, const std::string& path) {
    std::string error;
    ASSERT_TRUE(MapWriter().writeFile(level, path, &error)) << error;
}

// Fills `png` only after every check has passed, so a failed read leaves it untouched and puts the
// reason in `error`.
bool readPng(const std::string& path, Png& png, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // The simplified API reads the header; the bit depth and colour type come from the IHDR below.
    bool good = png_image_begin_read_from_stdio(&image, file) != 0;
    std::vector<std::uint8_t> pixels;
    if (good) {
        // The format must be set before the size is taken, since PNG_IMAGE_SIZE depends on it: 4 x
        // 2 pixels in RGB need 24 bytes. libpng converts other colour types to this one, so the
        // pixels alone do not tell how the file was stored.
        image.format = PNG_FORMAT_RGB;
        pixels.resize(PNG_IMAGE_SIZE(image));
        good = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    }
    if (!good) {
        error = path + ": " + image.message;
        png_image_free(&image);
        std::fclose(file);
        return false;
    }
    std::fclose(file);
    // The header fields as written: width and height, then bit depth and colour type at bytes 24, 25.
    const std::string bytes = readFile(path);
    // 33 bytes are the 8-byte signature plus the IHDR chunk: length 4, type 4, data 13, checksum
    // 4. The type therefore starts at byte 12 and the data at 16.
    if (bytes.size() < 33 || bytes.compare(12, 4, "IHDR") != 0) {
        error = path + ": no IHDR chunk first";
        return false;
    }
    png.width = static_cast<int>(image.width);
    png.height = static_cast<int>(image.height);
    png.bitDepth = static_cast<std::uint8_t>(bytes[24]);
    png.colorType = static_cast<std::uint8_t>(bytes[25]);
    png.rgb = std::move(pixels);
    return true;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Line breaks are dropped, and a last line without one still counts.
std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

bool fileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Quotes and colon are part of the key, so "zone" does not match "zones". In `"zone":3,` strtod
// stops at the comma and gives 3; a value that does not start as a number gives nullopt.
std::optional<double> statsNumber(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const std::string::size_type at = line.find(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const char* start = line.c_str() + at + key.size();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end == start) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::array<double, 3>> statsVector(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\":[";
    const std::string::size_type at = line.find(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::array<double, 3> v{};
    const char* p = line.c_str() + at + key.size();
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        v[i] = std::strtod(p, &end);
        // Exactly three numbers pass: `[1,2.5,-3]` ends its numbers with a comma, a comma and a
        // bracket, while `[1,2]` fails at its second number and `[1,2,3,4]` at its third.
        if (end == p || (*end != (i < 2 ? ',' : ']'))) {
            return std::nullopt;
        }
        p = end + 1;
    }
    return v;
}

std::string withoutTick(const std::string& line) {
    const std::string::size_type at = line.find(",\"tick\":");
    if (at == std::string::npos) {
        return line;
    }
    // The search starts one past `at`, which is itself a comma. `{"frame":3,"tick":120,"zone":1}`
    // becomes `{"frame":3,"zone":1}`.
    const std::string::size_type end = line.find(',', at + 1);
    return line.substr(0, at) + (end == std::string::npos ? "" : line.substr(end));
}

bool engineDraws() {
    // The unique_ptr owns the canvas and deletes it on return, so the pixels are valid only inside
    // this function.
    std::unique_ptr<Canvas3D> canvas(Canvas3D::instance());
    canvas->resize(Canvas3D::pictureWidthPixels, Canvas3D::pictureHeightPixels);
    const std::uint8_t* pixels = canvas->getPixels();
    if (pixels == nullptr) {
        return false;
    }
    const std::size_t size = std::size_t(Canvas3D::stride) * Canvas3D::pictureHeightPixels;
    return std::any_of(pixels, pixels + size, [](std::uint8_t b) { return b != 0; });
}

} // namespace quarnel::test
