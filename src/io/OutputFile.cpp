// POSIX files underneath: lstat and readlink to find what a path really names, mkostemp for the
// temporary file beside the target, rename to put it in place in one step.
#include "io/OutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarnel {

namespace {

// Finds what a path really names, then writes to it in one of two ways. For a whole file, open
// makes a temporary beside the resolved target, write fills it and commit renames it over the
// target; for a stream, open takes a descriptor and writeLine writes to it directly. An existing
// file that is neither regular nor a folder is written directly in both cases. The first failure
// is kept in reason and blocks further writes until the next open, so commit's result covers the
// writes before it. abandon releases whatever was not committed.
constexpr int maxLinks = 40; // as the kernel allows, so a loop of links ends

// Gives a usable folder even when the path names none: "out.png" gives ".", "/out.png" gives "/"
// and "a/b.png" gives "a".
std::string folderOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// What a path names once its symbolic links are followed; `exists` false when nothing is there.
struct Target {
    std::string path;
    bool exists = false;
    // From lstat, or from stat for a special file reached through a link; meaningful only while
    // exists is true.
    struct stat info {};
};

// Follows links one at a time so that the final path is known even when nothing is there yet: a
// link to a missing file succeeds with that file's path and exists false. Messages name the path
// as given, not the link reached.
bool resolve(const std::string& path, Target& target, std::string* error) {
    target.path = path;
    // The first pass looks at the path itself, so after 40 links one pass is left for the file
    // they lead to; a 41st link ends in ELOOP.
    for (int links = 0; links <= maxLinks; ++links) {
        if (::lstat(target.path.c_str(), &target.info) != 0) {
            if (errno == ENOENT) {
                target.exists = false;
                return true;
            }
            if (error != nullptr) {
                *error = path + ": " + std::strerror(errno);
            }
            return false;
        }
        if (!S_ISLNK(target.info.st_mode)) {
            target.exists = true;
            return true;
        }
        // A link to a pipe, socket or device is written through as it stands: the kernel's own
        // links (/dev/stdout, /dev/fd/N, a shell's >(...)) name a pipe by no path ("pipe:[N]").
        struct stat followed {};
        if (::stat(target.path.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode) &&
            !S_ISDIR(followed.st_mode)) {
            target.info = followed;
            target.exists = true;
            return true;
        }
        // Some links, such as those under /proc, report size 0, hence the fallback of 255.
        // readlink adds no terminating zero, so its length bounds the string below.
        std::vector<char> text(static_cast<std::size_t>(target.info.st_size > 0 ? target.info.st_size : 255) + 1);
        const ssize_t length = ::readlink(target.path.c_str(), text.data(), text.size() - 1);
        if (length < 0) {
            if (error != nullptr) {
                *error = path + ": " + std::strerror(errno);
            }
            return false;
        }
        const std::string destination(text.data(), static_cast<std::size_t>(length));
        // A relative destination counts from the link's own folder: a/link holding "b.txt" leads
        // to a/b.txt.
        target.path = destination[0] == '/' ? destination : folderOf(target.path) + "/" + destination;
    }
    if (error != nullptr) {
        *error = path + ": " + std::strerror(ELOOP);
    }
    return false;
}

bool isSpecial(const Target& target) {
    return target.exists && !S_ISREG(target.info.st_mode) && !S_ISDIR(target.info.st_mode);
}

// The permissions a newly created file gets: 0666 less the process's umask.
mode_t newFileMode() {
    // The mask can be read only by setting it, so it is set to 0 and put straight back. A mask of
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

OutputFile::~OutputFile() {
    abandon();
}

// Takes the same decisions as open but creates and truncates nothing. The answer holds for this
// moment only; open can still fail later.
bool OutputFile::checkWritable(const std::string& path, Kind kind, std::string* error) {
    if (kind == Kind::Stream && path == "-") {
        return true;
    }
    Target target;
    if (!resolve(path, target, error)) {
        return false;
    }
    auto refuse = [&](const std::string& why) {
        if (error != nullptr) {
            *error = path + ": " + why;
        }
        return false;
    };
    if (target.exists && S_ISDIR(target.info.st_mode)) {
        return refuse("is a folder");
    }
    // These are opened in place, so the file's own permission decides. Everything else needs a new
    // name in the folder, so the folder's permissions decide below, even when a whole file
    // replaces an existing one.
    if (isSpecial(target) || (kind == Kind::Stream && target.exists)) {
        return ::access(target.path.c_str(), W_OK) == 0 ? true : refuse(std::strerror(errno));
    }
    const std::string folder = folderOf(target.path);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return refuse("the folder " + folder + " does not exist");
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return refuse("the folder " + folder + " cannot be written (" + std::strerror(errno) + ")");
    }
    return true;
}

// Drops what was open before and forgets its failure. Success sets descriptor for a stream and
// file for a whole file, never both; write, writeLine and commit tell the two apart by that.
bool OutputFile::open(const std::string& where, Kind how, std::string* error) {
    abandon();
    path = where;
    kind = how;
    failed = false;
    reason.clear();
    auto refuse = [&](const std::string& why) {
        if (error != nullptr) {
            *error = path + ": " + why;
        }
        return false;
    };
    if (kind == Kind::Stream && path == "-") {
        std::fflush(stdout); // what was printed before stays before the lines
        descriptor = STDOUT_FILENO;
        // Standard output belongs to the process: commit and abandon forget this descriptor
        // without closing it.
        ownsFile = false;
        return true;
    }
    Target resolved;
    if (!resolve(path, resolved, error)) {
        return false;
    }
    if (resolved.exists && S_ISDIR(resolved.info.st_mode)) {
        return refuse("is a folder");
    }
    // The link's destination, so that commit's rename replaces the file and keeps the link.
    target = resolved.path;
    ownsFile = true;
    if (kind == Kind::Stream) {
        // In place, as the reader following it expects; a link is followed by open itself.
        descriptor = ::open(target.c_str(), O_WRONLY | O_CREAT | (isSpecial(resolved) ? 0 : O_TRUNC) | O_CLOEXEC,
                            0666);
        return descriptor >= 0 ? true : refuse(std::strerror(errno));
    }
    if (isSpecial(resolved)) {
        // A device or FIFO is written as it is: renaming over it would replace it with a file.
        file = std::fopen(target.c_str(), "wbe");
        return file != nullptr ? true : refuse(std::strerror(errno));
    }
    // mkostemp overwrites the six X in this string, so afterwards it holds the real name. The file
    // starts readable by its owner only, which is why its mode is set below.
    std::string name = temporaryPattern(target);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return refuse(std::strerror(errno));
    }
    // The finished file gets the permissions the target has, or a new file's.
    ::fchmod(fd, resolved.exists ? (resolved.info.st_mode & 07777) : newFileMode());
    file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        // close and unlink can change errno, so the reason is saved first.
        const int code = errno;
        ::close(fd);
        ::unlink(name.c_str());
        return refuse(std::strerror(code));
    }
    // Set only once the stream exists: from here commit or abandon must rename or remove the
    // temporary, while the failures above clean up for themselves.
    temporary = name;
    return true;
}

// Keeps the first reason only, since later failures may merely follow from it.
void OutputFile::fail(const std::string& why) {
    if (!failed) {
        failed = true;
        reason = path + ": " + why;
    }
}

// The bytes are buffered, so true does not mean they reached the disk; a full disk may show only
// when commit flushes. Size 0 succeeds without writing.
bool OutputFile::write(const void* data, std::size_t size) {
    if (file == nullptr || failed) {
        return false;
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        fail(std::strerror(errno));
    }
    return !failed;
}

bool OutputFile::writeLine(std::string_view line) {
    if (descriptor < 0 || failed) {
        return false;
    }
    std::string text(line);
    text += '\n';
    // Where the line begins, so that a line cut short by a full disk can be taken back.
    const off_t start = ::lseek(descriptor, 0, SEEK_CUR);
    std::size_t done = 0;
    // write may take only part of the text, or be interrupted by a signal before taking any; the
    // loop goes on from done.
    while (done < text.size()) {
        const ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // Recorded before the calls below can change errno. They matter only when part of the
            // line went out: a pipe has no position, so start is -1 and the part already sent
            // stays sent.
            fail(written < 0 ? std::strerror(errno) : "nothing could be written");
            struct stat info {};
            if (done > 0 && start >= 0 && ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
                ::ftruncate(descriptor, start) == 0) {
                ::lseek(descriptor, start, SEEK_SET);
            }
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Leaves the object closed whatever the outcome, so a second call returns false.
bool OutputFile::commit(std::string* error) {
    if (!isOpen()) {
        if (error != nullptr) {
            *error = failed ? reason : path + ": not open";
        }
        return false;
    }
    if (file != nullptr) {
        // Pushes out what write only buffered, so that a full disk is noticed before the rename.
        if (std::fflush(file) != 0 || std::ferror(file) != 0) {
            fail(std::strerror(errno));
        }
        // Closed even after a failure, and before the rename, because closing can itself report a
        // lost write.
        if (std::fclose(file) != 0) {
            fail(std::strerror(errno));
        }
        file = nullptr;
        if (!temporary.empty()) {
            // After any failure the target is not touched; the temporary is removed below, also
            // when the rename itself fails.
            if (!failed && std::rename(temporary.c_str(), target.c_str()) != 0) {
                fail(std::strerror(errno));
            }
            if (failed) {
                ::unlink(temporary.c_str());
            }
            temporary.clear();
        }
    } else {
        if (ownsFile && ::close(descriptor) != 0) {
            fail(std::strerror(errno));
        }
        descriptor = -1;
    }
    if (failed && error != nullptr) {
        *error = reason;
    }
    return !failed;
}

// Does nothing when nothing is open. failed and reason are kept, so failure() still answers
// afterwards; lines already written to a stream stay.
void OutputFile::abandon() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    if (!temporary.empty()) {
        ::unlink(temporary.c_str());
        temporary.clear();
    }
    if (descriptor >= 0) {
        if (ownsFile) {
            ::close(descriptor);
        }
        descriptor = -1;
    }
}

// On failure the source stays where it was, for the caller to deal with.
bool OutputFile::place(const std::string& source, const std::string& where, std::string* error) {
    Target resolved;
    if (!resolve(where, resolved, error)) {
        return false;
    }
    if (resolved.exists && S_ISDIR(resolved.info.st_mode)) {
        if (error != nullptr) {
            *error = where + ": is a folder";
        }
        return false;
    }
    if (!isSpecial(resolved)) {
        if (std::rename(source.c_str(), resolved.path.c_str()) != 0) {
            if (error != nullptr) {
                *error = where + ": " + std::strerror(errno);
            }
            return false;
        }
        return true;
    }
    std::FILE* in = std::fopen(source.c_str(), "rbe");
    if (in == nullptr) {
        if (error != nullptr) {
            *error = source + ": " + std::strerror(errno);
        }
        return false;
    }
    // open resolves the path again and writes a device or FIFO directly, so no temporary is made
    // here.
    OutputFile out;
    bool good = out.open(where, Kind::Whole, error);
    char buffer[1 << 16];
    for (std::size_t got = 0; good && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        good = out.write(buffer, got);
    }
    std::fclose(in);
    if (good && out.commit(error)) {
        std::remove(source.c_str());
        return true;
    }
    // A failed write leaves its reason only in out. When open failed, it has filled error itself
    // and failure() is empty, so that message is kept.
    if (error != nullptr && !out.failure().empty()) {
        *error = out.failure();
    }
    return false;
}

// Staying in the target's folder keeps the rename within one file system, and the process id lets
// clearLeftovers ask whether the maker still runs. Process 1234 writing a.png gets
// "a.png.part-1234-XXXXXX"; the six X must come last for mkostemp and mkdtemp.
std::string OutputFile::temporaryPattern(const std::string& target) {
    return target + ".part-" + std::to_string(::getpid()) + "-XXXXXX";
}

void OutputFile::clearLeftovers(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        // The last mark counts, because the target's own name may contain the same text.
        const std::string::size_type mark = name.rfind(".part-");
        if (mark == std::string::npos) {
            continue;
        }
        // ".part-" PID "-" and six characters: anything else is not one of ours.
        const std::string tail = name.substr(mark + 6);
        const std::string::size_type dash = tail.find('-');
        // For "1234-abcdef" dash is 4 and the size 11, which is dash + 7. The last test requires
        // everything before the dash to be a digit.
        if (dash == std::string::npos || dash == 0 || tail.size() != dash + 7 ||
            tail.find_first_not_of("0123456789") != dash) {
            continue;
        }
        const long pid = std::strtol(tail.substr(0, dash).c_str(), nullptr, 10);
        // Zero and negative numbers would make kill address process groups; this process's own
        // temporaries may still be in use.
        if (pid <= 0 || pid == static_cast<long>(::getpid())) {
            continue;
        }
        // Signal 0 is not delivered and only tests for the process. ESRCH means it is gone; EPERM
        // would mean it runs under another user, so its file stays.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            ::unlink((folder + "/" + name).c_str());
        }
    }
    ::closedir(listing);
}

void OutputFile::ignoreBrokenPipes() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

int OutputFile::finishStandardOutput(const char* program, int status, int failedStatus) {
    // A write that failed earlier left its errno behind (callers clear errno before writing);
    // otherwise the flush below gives the reason.
    if (std::ferror(stdout) == 0) {
        errno = 0;
    }
    // std::cout goes first because it may pass its text into stdout's buffer, which fflush then
    // empties.
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int code = errno;
    // The flush covers what was still buffered, ferror an earlier loss on stdout, and fail() a
    // loss noted by std::cout alone.
    if (flushed && std::ferror(stdout) == 0 && !std::cout.fail()) {
        return status;
    }
    std::cerr << program << ": cannot write the standard output: "
              << (code != 0 ? std::strerror(code) : "a write failed") << "\n";
    // An earlier error status wins: with failedStatus 3, status 0 becomes 3 but status 2 stays 2.
    return status == 0 ? failedStatus : status;
}

} // namespace quarnel
