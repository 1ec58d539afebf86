// inotify on the folders of a level's files.
#include "host/LevelWatcher.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace quarnel {

namespace {

constexpr std::uint32_t changeEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE;
// The folder itself going: removed (the kernel then drops the watch, IN_IGNORED) or moved away
// (the watch would follow it to its new name).
constexpr std::uint32_t goneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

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
        descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (descriptor < 0) {
            if (error != nullptr) {
                *error = std::string("inotify: ") + std::strerror(errno);
            }
            return false;
        }
    }
    std::map<std::string, Folder> wanted;
    for (const std::string& file : files) {
        const auto [folder, name] = split(file);
        wanted[folder].names.insert(name);
    }
    for (auto& [folder, entry] : folders) {
        auto kept = wanted.find(folder);
        if (kept != wanted.end()) {
            kept->second.id = entry.id;
        } else if (entry.id >= 0) {
            ::inotify_rm_watch(descriptor, entry.id);
            byId.erase(entry.id);
        }
    }
    folders = std::move(wanted);
    rearm(error);
    for (const auto& [folder, entry] : folders) {
        if (entry.id < 0) {
            return false;
        }
    }
    return true;
}

bool LevelWatcher::rearm(std::string* error) {
    bool back = false;
    for (auto& [folder, entry] : folders) {
        if (entry.id >= 0) {
            continue;
        }
        entry.id = ::inotify_add_watch(descriptor, folder.c_str(), changeEvents | goneEvents);
        if (entry.id < 0) {
            if (error != nullptr) {
                *error = "cannot watch " + folder + ": " + std::strerror(errno);
                error = nullptr; // the first folder's reason
            }
            continue;
        }
        byId[entry.id] = folder;
        back = true;
    }
    return back;
}

void LevelWatcher::lose(int id) {
    const auto it = byId.find(id);
    if (it == byId.end()) {
        return;
    }
    ::inotify_rm_watch(descriptor, id); // a moved folder's watch would follow it; a removed one's is gone already
    folders[it->second].id = -1;
    byId.erase(it);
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
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                relevant = true; // events were lost; one of them may have been a save
                continue;
            }
            if ((event->mask & goneEvents) != 0) {
                lose(event->wd);
                continue;
            }
            const auto folder = byId.find(event->wd);
            if (event->len > 0 && (event->mask & changeEvents) != 0 && folder != byId.end() &&
                folders[folder->second].names.count(std::string(event->name)) != 0) {
                relevant = true;
            }
        }
    }
}

bool LevelWatcher::changed(int settleMs) {
    if (descriptor < 0) {
        return false;
    }
    bool any = drain();
    any = rearm(nullptr) || any; // after the drain, so that a folder gone and back in one pass is seen
    if (!any) {
        return false;
    }
    for (int waits = 0; waits < 10; ++waits) {
        pollfd ready{descriptor, POLLIN, 0};
        if (::poll(&ready, 1, settleMs) <= 0) {
            break; // quiet for settleMs
        }
        drain();
        rearm(nullptr);
    }
    return true;
}

} // namespace quarnel
