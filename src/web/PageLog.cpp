/*
 * Routes log entries through a sink bound to this object: install sets the sink, receive sorts
 * entries by level, and add both prints an error line and keeps it for the page.
 */
#include "web/PageLog.h"

#include "base/Logging.h"
#include "host/LogFile.h"

#include <emscripten/console.h>

namespace quarnel {

PageLog::~PageLog() {
    // The sink holds a pointer to this object, so it must be emptied before the object goes.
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
    if (entry.level != LogLevel::Error) {
        emscripten_console_log(entry.line.c_str());
    } else if (LogFile::forTerminal(false, entry.line)) {
        add(entry.line);
    } else {
        emscripten_console_error(entry.line.c_str()); // a bare exception line: the verdict says it in words
    }
}

} // namespace quarnel
