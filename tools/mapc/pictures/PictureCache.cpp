/*
 * Keeps frames under their table's text: find and keep mark an entry as used, and endCompile
 * erases the unmarked ones and clears the other marks for the next compile.
 */
#include "mapc/pictures/PictureCache.h"

#include <utility>

namespace quarnel::mapc {

const std::vector<TextureRecord>* PictureCache::find(const std::string& table) {
    const auto it = entries.find(table);
    if (it == entries.end()) {
        return nullptr;
    }
    it->second.used = true;
    ++hitCount;
    // The pointer leads into the map and ends with the entry, when endCompile erases it.
    return &it->second.frames;
}

void PictureCache::keep(const std::string& table, std::vector<TextureRecord> frames) {
    Entry& entry = entries[table];
    entry.frames = std::move(frames);
    entry.used = true;
}

void PictureCache::endCompile() {
    for (auto it = entries.begin(); it != entries.end();) {
        if (!it->second.used) {
            // erase returns the next entry, so the loop must not step on here.
            it = entries.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

} // namespace quarnel::mapc
