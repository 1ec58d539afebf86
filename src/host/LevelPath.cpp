// Level path rules of the program's start-up.
#include "host/LevelPath.h"

#include "io/InputFile.h"

#include <array>
#include <cstdio>
#include <unistd.h>

namespace quarnel {

// Picks the level path, finds the running executable and tests whether a level file opens. Without
// an argument, "/opt/game/run" gives "/opt/game/Map.dat", and a bare "run" gives "Map.dat".
std::string LevelPath::resolve(const std::string& argument, const std::string& executable) {
    if (!argument.empty()) {
        return argument;
    }
    const std::string::size_type slash = executable.rfind('/');
    if (slash == std::string::npos) {
        return defaultName;
    }
    return executable.substr(0, slash) + "/" + defaultName;
}

std::string LevelPath::executablePath() {
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return {};
    }
    // readlink writes no terminating zero, so the string is built from the returned length.
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

bool LevelPath::opens(const std::string& path, std::string* why) {
    std::string error;
    // Uses the same size limit as LevelBuilder's read.
    const bool opened = InputFile::open(path, InputFile::MaxLevelBytes, error) != nullptr;
    if (!opened && why != nullptr) {
        *why = error;
    }
    return opened;
}

} // namespace quarnel
