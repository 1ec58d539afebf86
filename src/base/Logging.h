// The one place where the engine states progress and failures in words. Lines are composed as
// "INFO: ..." / "ERROR: ..." and handed to a sink: standard error by default, replaceable by
// hosts and tools (to silence INFO lines or collect problems) and by tests (to capture lines).
#pragma once

#include "base/LogEntry.h"
#include "base/SingleInstance.h"

#include <cstdint>
#include <functional>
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
    // "<source>: <message> (offset N)" with the fields kept for tools.
    void problem(const char* source, std::int64_t offset, const std::string& message);

    // Replaces where lines go; an empty sink restores standard error.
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

    std::string directory; // TEMP followed by one backslash; just the backslash without TEMP
    std::string logPath;   // directory + "quarnel.txt"; kept as the engine names it, never written
    Sink sink;             // empty: standard error
    bool infoEnabled = true;
    bool debugEnabled = false;
};

} // namespace quarnel
