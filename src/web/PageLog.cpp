/*
 * Sorts the engine's log entries by level: errors pass through add, which prints and keeps them,
 * while the rest are only printed.
 */
#include "web/PageLog.h"

#include "base/Logging.h"

#include <emscripten/console.h>

namespace quarnel {

PageLog::~PageLog() {
    // The sink holds a bare pointer to this object, so it must not outlive it.
    if (installed && Logging::exists()) {
        Logging::instance()->setSink({});
    }
}

void PageLog::install() {
    if (Logging* log = Logging::instance()) {
        log->setSink([this](const LogEntry& entry) { receive(entry); });
        installed = true;
    }
}

void PageLog::clear() {
    kept.clear();
}

void PageLog::add(const std::string& line) {
    emscripten_console_error(line.c_str());
    kept += line;
    kept += '\n';
}

void PageLog::receive(const LogEntry& entry) {
    if (entry.level == LogLevel::Error) {
        add(entry.line);
    } else {
        emscripten_console_log(entry.line.c_str());
    }
}

} // namespace quarnel
