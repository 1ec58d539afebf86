// Where the level file is: the first argument as given, or Map.dat in the executable's folder.
#pragma once

#include <string>

namespace quarnel {

class LevelPath {
public:
    static constexpr const char* defaultName = "Map.dat";

    virtual ~LevelPath() = default;

    // The program's start-up: `argument` unchanged when not empty (quoting is the shell's business),
    // otherwise Map.dat beside `executable` (a full path), or plain Map.dat when it has no folder.
    static std::string resolve(const std::string& argument, const std::string& executable);
    // The running program's full path from /proc/self/exe; empty when it cannot be read.
    static std::string executablePath();
    // The existence check before loading: whether the file opens for reading (closed again at
    // once) as a regular file no larger than a level may be; when not, why says why.
    static bool opens(const std::string& path, std::string* why = nullptr);
};

} // namespace quarnel
