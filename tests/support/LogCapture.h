// Collects every log line while in scope, so tests can check exactly what a reader reported.
#pragma once

#include "base/LogEntry.h"

#include <string>
#include <vector>

namespace quarnel::test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The composed lines in the order they were logged.
    std::vector<std::string> lines() const;
    // Only the ERROR lines.
    std::vector<std::string> errors() const;
    const std::vector<LogEntry>& entries() const { return captured; }
    void clear() { captured.clear(); }

private:
    std::vector<LogEntry> captured;
};

} // namespace quarnel::test
