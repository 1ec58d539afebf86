// The program's log: every line the engine logs goes to a file, quarnel.txt in the folder that
// TEMP, TMPDIR or else /tmp names, begun afresh by each run; the terminal gets only the error
// lines that say something in words, not the progress (INFO) lines nor a reader's bare exception
// line ("Zone::load - std::ios_base::failure Exception"), which the load's own message sums up.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>

namespace quarnel {

class LogFile {
public:
    // Opens the file and has the log write there, and the errors to `terminal` too; without a
    // file every error still reaches the terminal.
    explicit LogFile(std::ostream& terminal);
    // The log goes back to its default (standard error).
    virtual ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Where the log of a run is written, from the environment as above.
    static std::string defaultPath();
    // Whether a log line is also for the terminal: an error or debug line, but not a bare
    // exception line.
    static bool forTerminal(bool isInfo, const std::string& line);

private:
    std::FILE* file = nullptr; // null when it could not be opened
};

} // namespace quarnel
