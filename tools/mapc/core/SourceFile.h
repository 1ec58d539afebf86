// Opens the files a description reads (the description itself, its PNGs and its font) only when
// they are regular files: a FIFO or a device would block the compiler or never end. The programs'
// one opener of named inputs does the work.
#pragma once

#include "io/InputFile.h"

#include <string>

namespace quarnel::mapc {

class SourceFile {
public:
    using Handle = InputFile::Handle;

    virtual ~SourceFile() = default;

    // Every reader of a named file: the file open for reading, or null with the reason in error.
    static Handle open(const std::string& path, std::string& error);
    // For readers that open the file themselves (FreeType): true when path is a regular file.
    static bool isRegular(const std::string& path, std::string& error);
};

} // namespace quarnel::mapc
