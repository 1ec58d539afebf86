// Screenshot files that never overwrite an earlier one: quarnel-0001.png, quarnel-0002.png, ...
#pragma once

#include <cstdio>
#include <string>

namespace quarnel {

class NumberedFile {
public:
    // Files are made in `folder` (empty: the working directory) as <prefix>NNNN<suffix>.
    NumberedFile(std::string folder, std::string prefix, std::string suffix);
    virtual ~NumberedFile() = default;

    // The window host on F12: creates the next free file exclusively (an existing file is never
    // opened) and returns it open for writing, with its path in `path`; nullptr when none can be made.
    std::FILE* createNext(std::string& path);

private:
    std::string folder;
    std::string prefix;
    std::string suffix;
    unsigned next = 1; // numbers below were taken or made by this process
};

} // namespace quarnel
