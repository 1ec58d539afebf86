// Where the engine's log lines go in the web page: every line to the browser's console (errors
// as errors), and the lines since the last clear kept for the page's status line, so a damaged
// level shows its problems in the engine's own words.
#pragma once

#include "base/LogEntry.h"

#include <string>

namespace quarnel {

class PageLog {
public:
    PageLog() = default;
    // Uninstalls the sink if it is still installed.
    virtual ~PageLog();
    PageLog(const PageLog&) = delete;
    PageLog& operator=(const PageLog&) = delete;

    // The web host, once at start: makes this object the log's sink.
    void install();
    // Before a level is loaded: forgets the kept lines.
    void clear();
    // A line of the host's own (a level that cannot be loaded), kept and shown like the engine's.
    void add(const std::string& line);
    // Error lines since the last clear, one per line, those the desktop program shows on its
    // terminal; INFO lines and a reader's bare exception lines only go to the console.
    const std::string& problems() const { return kept; }

private:
    void receive(const LogEntry& entry);

    std::string kept; // "ERROR: ..." lines, each ended by '\n'
    bool installed = false;
};

} // namespace quarnel
