// inotify on the folders of a level's files.
#include "host/LevelWatcher.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace quarnel {

namespace {

// Serves both to ask for events and to filter them in drain. A write in progress is not reported,
// only its close; IN_MOVED_TO catches the rename that ends a save through a new file.
constexpr std::uint32_t changeEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE;

// The folder part of a path ("." for a bare name) and the name in it.
std::pair<std::string, std::string> split(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    // "/a.toml" gives "/" and "a.toml"; the plain cut would leave the folder empty.
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

} // namespace

LevelWatcher::~LevelWatcher() {
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

bool LevelWatcher::watch(const std::vector<std::string>& files, std::string* error) {
    if (descriptor < 0) {
        // IN_NONBLOCK lets drain read until the queue is empty without stalling the event loop.
        descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (descriptor < 0) {
            if (error != nullptr) {
                *error = std::string("inotify: ") + std::strerror(errno);
            }
            return false;
        }
    }
    std::map<std::string, int> wanted;
    watched.clear();
    bool good = true;
    for (const std::string& file : files) {
        const auto [folder, name] = split(file);
        auto known = wanted.find(folder);
        if (known == wanted.end()) {
            auto old = folders.find(folder);
            // A folder already watched keeps its descriptor, so events still queued under it match
            // the new pairs in watched.
            int id = old != folders.end() ? old->second
                                          : ::inotify_add_watch(descriptor, folder.c_str(), changeEvents);
            if (id < 0) {
                // The first failure is the one told; the loop goes on so that files in other
                // folders are still watched.
                if (error != nullptr && good) {
                    *error = "cannot watch " + folder + ": " + std::strerror(errno);
                }
                good = false;
                continue;
            }
            known = wanted.emplace(folder, id).first;
        }
        watched.emplace(known->second, name);
    }
    for (const auto& [folder, id] : folders) {
        if (wanted.count(folder) == 0) {
            ::inotify_rm_watch(descriptor, id);
        }
    }
    folders = std::move(wanted);
    return good;
}

bool LevelWatcher::drain() {
    bool relevant = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t length = ::read(descriptor, buffer, sizeof buffer);
        if (length <= 0) {
            return relevant; // EAGAIN: nothing more queued
        }
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An event about the folder itself has len 0 and carries no name.
            if (event->len > 0 && (event->mask & changeEvents) != 0 &&
                watched.count({event->wd, std::string(event->name)}) != 0) {
                relevant = true;
            }
            // len counts the name with its padding, so a 16-byte header with len 16 puts the next
            // event 32 bytes on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

bool LevelWatcher::changed(int settleMs) {
    if (descriptor < 0 || !drain()) {
        return false;
    }
    for (int waits = 0; waits < 10; ++waits) {
        pollfd ready{descriptor, POLLIN, 0};
        // An event for an unwatched file in these folders also starts another wait. settleMs must
        // not be negative, since poll would then wait without limit.
        if (::poll(&ready, 1, settleMs) <= 0) {
            break; // quiet for settleMs
        }
        // The result is dropped because the change is already known; emptying the queue keeps the
        // next poll from returning at once.
        drain();
    }
    return true;
}

} // namespace quarnel
