// Tells the window host when one of a level's files has changed on disk, through Linux's inotify.
// The folders of the files are watched, not the files: editors often save by writing a new file
// and renaming it over the old one, which a watch on the old file would never see.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quarnel {

class LevelWatcher {
public:
    LevelWatcher() = default;
    virtual ~LevelWatcher();
    LevelWatcher(const LevelWatcher&) = delete;
    LevelWatcher& operator=(const LevelWatcher&) = delete;

    // The window host, after every build: from now on exactly these files count (their folders
    // stay watched across calls, so nothing is missed between two builds). False, with the reason
    // in error, when inotify cannot be used.
    bool watch(const std::vector<std::string>& files, std::string* error);
    // The window host, once per pass of its event loop; never blocks on an idle folder. True when
    // a watched file was written and closed, moved into place or deleted since the last call.
    // After such a change it reads on until the folders have been quiet for settleMs (at most ten
    // times that), so that one save that touches several files gives one answer.
    bool changed(int settleMs);

private:
    // Reads every queued event; true when one names a watched file.
    bool drain();

    int descriptor = -1;
    std::map<std::string, int> folders;            // folder -> watch descriptor
    std::set<std::pair<int, std::string>> watched; // (watch descriptor, file name in that folder)
};

} // namespace quarnel
