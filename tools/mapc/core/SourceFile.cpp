#include "mapc/core/SourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel::mapc {
namespace {

std::string notRegular(const std::string& path) {
    return path + " is not a regular file";
}

} // namespace

SourceFile::Handle SourceFile::open(const std::string& path, std::string& error) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer; with it, the open returns at once and
    // the file's kind can be asked before anything is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path;
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        error = notRegular(path);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    std::FILE* file =
        flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? ::fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        ::close(fd);
        error = "cannot open " + path;
        return nullptr;
    }
    return Handle(file);
}

bool SourceFile::isRegular(const std::string& path, std::string& error) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        error = "cannot open " + path;
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = notRegular(path);
        return false;
    }
    return true;
}

} // namespace quarnel::mapc
