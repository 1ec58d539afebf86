/*
 * Installs a sink in the engine's log that writes each entry to a file and passes chosen ones on
 * to a terminal stream, then takes it out on destruction. The sink keeps this object and a
 * reference to the stream, so the stream must outlive the object.
 */
#include "host/LogFile.h"

#include "base/LogEntry.h"
#include "base/Logging.h"

#include <cstdlib>

namespace quarnel {

std::string LogFile::defaultPath() {
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const char* folder = std::getenv(name);
        if (folder != nullptr && *folder != '\0') {
            return std::string(folder) + "/quarnel.txt";
        }
    }
    return "/tmp/quarnel.txt";
}

bool LogFile::forTerminal(bool isInfo, const std::string& line) {
    return !isInfo && !Logging::isBareFailureLine(line);
}

LogFile::LogFile(std::ostream& terminal) {
    file = std::fopen(defaultPath().c_str(), "w");
    if (Logging* log = Logging::instance()) {
        log->setSink([this, &terminal](const LogEntry& entry) {
            if (file != nullptr) {
                std::fputs(entry.line.c_str(), file);
                std::fputc('\n', file);
                std::fflush(file);
            }
            if (forTerminal(entry.level == LogLevel::Info, entry.line)) {
                terminal << entry.line << '\n';
            }
        });
    }
}

LogFile::~LogFile() {
    if (Logging* log = Logging::instance()) {
        // The sink goes before the file is closed, or a later log line would write to a closed
        // file.
        log->setSink({});
    }
    if (file != nullptr) {
        std::fclose(file);
    }
}

} // namespace quarnel
