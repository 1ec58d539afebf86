/*
 * Opens files by name after checking the open descriptor itself, so the file tested is the file
 * read. The kind is checked first, then the size, and the caller gets a handle that closes itself.
 * The whole-file read builds on that and holds to the same cap as bytes arrive. Failures come back
 * as null or false with a reason, leaving the caller's bytes as they were.
 */
#include "io/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel {

namespace {

std::string notRegular(const std::string& path) {
    return path + " is not a regular file";
}

std::string cannotOpen(const std::string& path) {
    return "cannot open " + path;
}

} // namespace

InputFile::Handle InputFile::open(const std::string& path, std::int64_t maxBytes, std::string& error,
                                  std::int64_t* size) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer; with it, the open returns at once and
    // the file's kind can be asked before anything is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = cannotOpen(path);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        error = notRegular(path);
        return nullptr;
    }
    // A file of exactly maxBytes passes.
    if (static_cast<std::int64_t>(status.st_size) > maxBytes) {
        ::close(fd);
        error = path + " holds " + std::to_string(status.st_size) + " bytes, more than the " +
                std::to_string(maxBytes) + " it may";
        return nullptr;
    }
    // The other status flags are kept and only O_NONBLOCK is cleared. Once fdopen succeeds the
    // FILE owns the descriptor; when any step fails it must still be closed here.
    const int flags = ::fcntl(fd, F_GETFL);
    std::FILE* file =
        flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? ::fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        ::close(fd);
        error = cannotOpen(path);
        return nullptr;
    }
    if (size != nullptr) {
        *size = static_cast<std::int64_t>(status.st_size);
    }
    return Handle(file);
}

bool InputFile::read(const std::string& path, std::int64_t maxBytes, std::vector<std::uint8_t>& bytes,
                     std::string& error) {
    std::int64_t size = 0;
    const Handle file = open(path, maxBytes, error, &size);
    if (!file) {
        return false;
    }
    std::vector<std::uint8_t> got;
    got.reserve(static_cast<std::size_t>(size));
    std::uint8_t chunk[65536];
    std::size_t count = 0;
    // A file that grows while it is read stops at the cap all the same.
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        // Checked before the insert: with a cap of 100000, a first chunk of 65536 fits, and a
        // second full one would make 131072 and is refused.
        if (static_cast<std::int64_t>(got.size() + count) > maxBytes) {
            error = path + " grew past the " + std::to_string(maxBytes) + " bytes it may hold";
            return false;
        }
        got.insert(got.end(), chunk, chunk + count);
    }
    // fread returns 0 at the end and on an error alike; only ferror tells a complete file from a
    // broken read.
    if (std::ferror(file.get()) != 0) {
        error = "cannot read " + path;
        return false;
    }
    bytes = std::move(got);
    return true;
}

bool InputFile::isRegular(const std::string& path, std::string& error) {
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file passes.
    if (::stat(path.c_str(), &status) != 0) {
        error = cannotOpen(path);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = notRegular(path);
        return false;
    }
    return true;
}

} // namespace quarnel
