// One composed log line with what it was made from, as handed to a log sink.
#pragma once

#include <cstdint>
#include <string>

namespace quarnel {

enum class LogLevel { Debug, Info, Error };

struct LogEntry {
    LogLevel level = LogLevel::Info;
    std::string line;         // the composed text, e.g. "ERROR: Zone::load - std::exception Exception"
    std::string source;       // reader that reported a problem ("Zone::load"), empty otherwise
    std::int64_t offset = -1; // byte offset in the level file where a problem was read, -1 when unknown
    std::string message;      // the problem without prefix and source
};

} // namespace quarnel
