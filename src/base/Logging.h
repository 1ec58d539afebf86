// The one place where the engine states progress and failures in words. Lines are composed as
// "INFO: ..." / "ERROR: ..." and handed to a sink: standard error by default, replaceable by
// hosts and tools (to silence INFO lines or collect problems) and by tests (to capture lines).
#pragma once

#include "base/LogEntry.h"
#include "base/SingleInstance.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace quarnel {

class Logging : public SingleInstance<Logging> {
public:
    using Sink = std::function<void(const LogEntry&)>;

    // Callers obtain the single log through instance() right before logging.
    virtual ~Logging();

    void info(const char* message);
    void error(const char* message);
    // Diagnostics that would flood a terminal every frame; dropped unless debug output is on.
    void debug(const char* message);
    // A bad-input diagnosis of a level reader: logged as an error line
    // "<source>: <message> (offset N)" with the fields kept for tools. Only the first
    // problemLinesPerSource lines of one source since the last endProblems are logged; the rest are
    // counted, so that a file of a million bad records does not make a million lines.
    void problem(const char* source, std::int64_t offset, const std::string& message);
    // A reader's own failure line ("Zone::load - std::ios_base::failure Exception"), counted with
    // the problems of its source.
    void readerError(const char* source, const char* line);
    // The map loader, at the end of a load: for every source that had lines left out, one problem
    // line "<source>: and N more problems"; then every source starts again from none, and the load
    // is over (see beginLoad).
    void endProblems();
    // The map loader, as a load begins: until endProblems, a cut of its input (inputCut) leaves out
    // the problem lines that follow.
    void beginLoad();
    // The input of the load under way ends before its records do (a read ran short, or a record
    // declares more than the bytes left). From here to endProblems no problem line is logged and
    // endProblems sums up only what was left out before: each only follows from the cut, which the
    // loader says once in words (the readers' bare failure lines are still logged). False outside
    // a load, where nothing changes; true during one, so that the caller leaves out its own line
    // about the cut.
    bool inputCut();
    static constexpr std::uint64_t problemLinesPerSource = 32;
    // Whether a line is a reader's bare failure line ("Zone::load - std::ios_base::failure
    // Exception", "... - std::exception Exception"), which says nothing a load's own message does
    // not say in words.
    static bool isBareFailureLine(const std::string& line);

    // Replaces where lines go; an empty sink restores standard error. The new sink starts with no
    // problems counted.
    void setSink(Sink newSink);
    // Whether INFO lines reach the default sink (on by default). A custom sink sees every line.
    void setInfoEnabled(bool enabled) { infoEnabled = enabled; }
    void setDebugEnabled(bool enabled) { debugEnabled = enabled; }
    bool isDebugEnabled() const { return debugEnabled; }

    const std::string& getLogPath() const { return logPath; }

private:
    friend class SingleInstance<Logging>;
    Logging();
    void emit(const LogEntry& entry);
    // Counts a line of the source; true while it is still among the lines to log.
    bool countProblem(const char* source);

    std::string directory; // TEMP followed by one backslash; just the backslash without TEMP
    std::string logPath;   // directory + "quarnel.txt"; kept as the engine names it, never written
    Sink sink;             // empty: standard error
    bool infoEnabled = true;
    bool debugEnabled = false;
    bool loading = false; // between beginLoad and endProblems
    bool cut = false;     // the load's input was found cut: problem lines are left out
    std::map<std::string, std::uint64_t, std::less<>> problemCounts; // lines per source since endProblems
    std::map<std::string, std::uint64_t, std::less<>> countsAtCut;   // problemCounts when cut was set
};

} // namespace quarnel
