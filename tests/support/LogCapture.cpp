/*
 * Collects log entries by installing itself as the sink of the shared logger, and copies their
 * texts out on request.
 */
#include "support/LogCapture.h"

#include "base/Logging.h"

namespace quarnel::test {

LogCapture::LogCapture() {
    Logging::instance()->setSink([this](const LogEntry& entry) { captured.push_back(entry); });
}

LogCapture::~LogCapture() {
    // The sink captures this, so it must be cleared before captured is destroyed.
    Logging::instance()->setSink({});
}

std::vector<std::string> LogCapture::lines() const {
    std::vector<std::string> out;
    for (const LogEntry& entry : captured) {
        out.push_back(entry.line);
    }
    return out;
}

std::vector<std::string> LogCapture::errors() const {
    std::vector<std::string> out;
    for (const LogEntry& entry : captured) {
        if (entry.level == LogLevel::Error) {
            out.push_back(entry.line);
        }
    }
    return out;
}

} // namespace quarnel::test
