// How near two names are, for the messages that guess what a misspelt name meant: a key of a
// table, a file beside the one named.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace quarnel::mapc {

class Spelling {
public:
    virtual ~Spelling() = default;

    // Edit distance of two names: letters inserted, deleted, replaced or two neighbours swapped.
    static std::size_t distance(const std::string& a, const std::string& b);
    // The name of the file beside path whose name is nearest to path's, when it is near enough to
    // be a slip of the keyboard (at most one edit in four letters, two at most); empty when none is.
    static std::string nearestFileName(const std::filesystem::path& path);
};

} // namespace quarnel::mapc
