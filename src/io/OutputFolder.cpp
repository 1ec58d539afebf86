// mkdtemp makes the staging folder; std::filesystem walks it when it is moved or removed.
#include "io/OutputFolder.h"

#include "io/OutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace quarnel {

namespace fs = std::filesystem;

// Gathers files in a staging folder beside the target, then puts them in place. After open the
// caller writes into path(), and commit renames the staging folder to a missing target or moves
// its files one by one into an existing one. A non-empty staging marks the folder as open; abandon
// deletes and clears it, here and before each new open.
OutputFolder::~OutputFolder() {
    abandon();
}

bool OutputFolder::open(const std::string& where, std::string* error) {
    abandon();
    std::string name = where;
    // Otherwise "out/" would put the staging folder inside the target instead of beside it. A lone
    // "/" is kept.
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    std::error_code code;
    if (fs::exists(name, code) && !fs::is_directory(name, code)) {
        if (error != nullptr) {
            *error = where + ": is not a folder";
        }
        return false;
    }
    std::string pattern = OutputFile::temporaryPattern(name);
    if (::mkdtemp(pattern.data()) == nullptr) {
        if (error != nullptr) {
            *error = where + ": " + std::strerror(errno);
        }
        return false;
    }
    target = name;
    // mkdtemp has replaced the six X in pattern, so this is the real name.
    staging = pattern;
    return true;
}

bool OutputFolder::commit(std::string* error) {
    if (staging.empty()) {
        if (error != nullptr) {
            *error = target + ": not open";
        }
        return false;
    }
    std::error_code code;
    if (!fs::exists(target, code)) {
        fs::rename(staging, target, code);
        if (!code) {
            // The folder now lives under the target's name, so abandon must have nothing left to
            // delete.
            staging.clear();
            return true;
        }
    } else {
        code.clear();
        for (auto entry = fs::recursive_directory_iterator(staging, code);
             !code && entry != fs::recursive_directory_iterator(); entry.increment(code)) {
            const fs::path destination = fs::path(target) / fs::relative(entry->path(), staging, code);
            if (code) {
                break;
            }
            if (entry->is_directory(code)) {
                fs::create_directories(destination, code);
            } else if (!OutputFile::place(entry->path().string(), destination.string(), error)) {
                return false;
            }
        }
        if (!code) {
            // The files have been moved or copied out; this removes the folders left behind.
            abandon();
            return true;
        }
    }
    if (error != nullptr) {
        *error = target + ": " + code.message();
    }
    return false;
}

void OutputFolder::abandon() {
    if (!staging.empty()) {
        // Failures to delete are ignored rather than thrown, since the destructor comes through
        // here.
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        staging.clear();
    }
}

} // namespace quarnel
