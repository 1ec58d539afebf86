// Exclusive creation ("x" mode) makes the check and the creation one step, so two programs
// taking screenshots in the same folder cannot overwrite each other's files either.
#include "host/NumberedFile.h"

#include <cerrno>
#include <utility>

namespace quarnel {

NumberedFile::NumberedFile(std::string folder, std::string prefix, std::string suffix)
    : folder(std::move(folder)), prefix(std::move(prefix)), suffix(std::move(suffix)) {}

std::FILE* NumberedFile::createNext(std::string& path) {
    constexpr unsigned attempts = 100000;
    for (unsigned tried = 0; tried < attempts; ++tried, ++next) {
        char number[16];
        std::snprintf(number, sizeof number, "%04u", next);
        path = (folder.empty() ? std::string() : folder + "/") + prefix + number + suffix;
        std::FILE* file = std::fopen(path.c_str(), "wbx");
        if (file != nullptr) {
            ++next;
            return file;
        }
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace quarnel
