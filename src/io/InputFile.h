// Opens the files the programs read by name (levels, level sources, pictures, input scripts) only
// when they are regular files of a bounded size: opened without waiting (a FIFO would block until
// a writer came) and asked for their kind before anything is read, so that a FIFO, a device such
// as /dev/zero or a directory is refused at once with its reason instead of blocking or never ending.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace quarnel {

class InputFile {
public:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using Handle = std::unique_ptr<std::FILE, Closer>;

    // The largest level file the programs read: five times a level at the compiler's tile cap.
    static constexpr std::int64_t MaxLevelBytes = std::int64_t{256} << 20;
    // The largest input script: millions of events, hours of recorded input.
    static constexpr std::int64_t MaxScriptBytes = std::int64_t{64} << 20;
    static constexpr std::int64_t NoLimit = INT64_MAX;

    virtual ~InputFile() = default;

    // The file open for reading when it is a regular file of at most maxBytes; otherwise null,
    // with the reason in error ("PATH is not a regular file", "PATH holds N bytes, more than ...").
    // size, when given, receives the file's size.
    static Handle open(const std::string& path, std::int64_t maxBytes, std::string& error,
                       std::int64_t* size = nullptr);
    // The whole file into bytes, with open's checks; false with the reason in error.
    static bool read(const std::string& path, std::int64_t maxBytes, std::vector<std::uint8_t>& bytes,
                     std::string& error);
    // For readers that open the file themselves: true when path names a regular file.
    static bool isRegular(const std::string& path, std::string& error);
};

} // namespace quarnel
