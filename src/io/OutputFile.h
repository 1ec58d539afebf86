// Every file the programs write goes through here. A whole file (picture, level, description) is
// written beside its target and renamed into place only when complete, so a kill or a full disk
// never leaves half a file under the target's name; a stream (statistics, recording) is written in
// place a whole line at a time. Neither ever replaces what is not a regular file: a symbolic link
// is written through (the file it names is replaced, the link kept), a device or FIFO directly.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace quarnel {

class OutputFile {
public:
    enum class Kind {
        Whole, // written to a temporary file and renamed over the target by commit()
        Stream // written in place, whole lines at a time; "-" is standard output
    };

    OutputFile() = default;
    // An uncommitted whole file is abandoned: its temporary file goes, the target stays as it was.
    virtual ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Before any work is done: whether the path can be written as `kind` (its folder exists and
    // may be written, it is no folder itself). False with the reason in error.
    static bool checkWritable(const std::string& path, Kind kind, std::string* error);

    // Opens the path for writing. False with the reason in error.
    bool open(const std::string& path, Kind kind, std::string* error);
    bool isOpen() const { return file != nullptr || descriptor >= 0; }
    // A whole file's buffered stream (for encoders that want one); nullptr for a stream.
    std::FILE* stream() const { return file; }
    // Whole files: appends bytes. False once any write failed.
    bool write(const void* data, std::size_t size);
    // Streams: the text and a line break reach the file together or, on failure, not at all (a
    // regular file is cut back to where the line began). False from the first failure on.
    bool writeLine(std::string_view line);
    // Ends the file: a whole one is flushed, closed and renamed into place; a stream is closed.
    // False with the reason when anything failed on the way (a whole file then leaves no trace).
    bool commit(std::string* error);
    // Drops an unfinished whole file (its target is left alone) or closes a stream.
    void abandon();
    // Why the last write failed, with the path, e.g. "out.jsonl: No space left on device".
    const std::string& failure() const { return reason; }

    // Puts a finished file (on the same file system) in place of `path` by the same rule: renamed
    // over a missing or regular target or a link's destination, copied into a device or FIFO.
    static bool place(const std::string& source, const std::string& path, std::string* error);

    // Each program's last step: flushes standard output and, when anything written to it was lost,
    // says so in one line on standard error. Returns `status`, or `failedStatus` when the output
    // failed and status was 0.
    static int finishStandardOutput(const char* program, int status, int failedStatus);
    // Each program's first step: a write into a pipe whose reader has gone fails (EPIPE) like any
    // lost write, and is reported so, instead of killing the program without a word (SIGPIPE).
    static void ignoreBrokenPipes();
    // The name a temporary of this process gets beside target: "<target>.part-<pid>-" and six
    // characters mkstemp chooses.
    static std::string temporaryPattern(const std::string& target);
    // Removes from folder the temporaries left by runs that were killed before they could remove
    // them (their process no longer exists); those of running programs stay. Reads the folder once.
    static void clearLeftovers(const std::string& folder);

private:
    void fail(const std::string& why);

    Kind kind = Kind::Whole;
    std::FILE* file = nullptr; // a whole file
    int descriptor = -1;       // a stream, written unbuffered
    bool ownsFile = false;     // false for standard output
    bool failed = false;    // a write failed; everything after it is refused
    std::string path;       // as the caller gave it, for messages
    std::string target;     // the file really replaced: symbolic links followed
    std::string temporary;  // the whole file being written; empty when written directly
    std::string reason;
};

} // namespace quarnel
