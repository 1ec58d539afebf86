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
    // in error, when inotify cannot be used or a folder cannot be watched; such a folder is tried
    // again at every changed() until it can.
    bool watch(const std::vector<std::string>& files, std::string* error);
    // The window host, once per pass of its event loop; never blocks on an idle folder. True when
    // a watched file was written and closed, moved into place or deleted since the last call.
    // After such a change it reads on until the folders have been quiet for settleMs (at most ten
    // times that), so that one save that touches several files gives one answer. A watched folder
    // that is removed is watched again as soon as it exists again, which counts as a change (its
    // files may have been written before the watch came back); so does a full event queue, whose
    // lost events may have named a watched file.
    bool changed(int settleMs);

private:
    struct Folder {
        int id = -1;                 // its watch descriptor; -1 while the folder is gone or unwatchable
        std::set<std::string> names; // the watched files in it
    };

    // Reads every queued event; true when one names a watched file or the queue overflowed.
    bool drain();
    // Watches again every folder that has none; true when one of them got its watch back.
    bool rearm(std::string* error);
    // A folder's watch has gone (the folder was removed or moved away).
    void lose(int id);

    int descriptor = -1;
    std::map<std::string, Folder> folders; // by folder path
    std::map<int, std::string> byId;       // watch descriptor -> folder path
};

} // namespace quarnel
