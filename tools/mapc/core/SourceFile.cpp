/*
 * Hands both calls to InputFile, passing NoLimit on opening; error carries back the reason for a
 * failure.
 */
#include "mapc/core/SourceFile.h"

namespace quarnel::mapc {

SourceFile::Handle SourceFile::open(const std::string& path, std::string& error) {
    return InputFile::open(path, InputFile::NoLimit, error);
}

bool SourceFile::isRegular(const std::string& path, std::string& error) {
    return InputFile::isRegular(path, error);
}

} // namespace quarnel::mapc
