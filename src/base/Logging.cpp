/*
 * Turns each message into a LogEntry and passes it to one exit, which hands it to the sink or
 * prints it to standard error. Problem and reader failure lines first pass a counter kept per
 * source, which limits how many are logged. A load brackets that counting: beginLoad opens it,
 * inputCut may freeze the totals, and endProblems reports the surplus and resets.
 */
#include "base/Logging.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace quarnel {

Logging::Logging() {
    const char* temp = std::getenv("TEMP");
    if (temp != nullptr) {
        directory = temp;
    }
    directory += '\\';
    logPath = directory + "quarnel.txt";
}

Logging::~Logging() = default;

void Logging::emit(const LogEntry& entry) {
    // A sink returns before the level switches are read, so infoEnabled affects standard error
    // only.
    if (sink) {
        sink(entry);
        return;
    }
    if ((entry.level == LogLevel::Info && !infoEnabled) ||
        (entry.level == LogLevel::Debug && !debugEnabled)) {
        return;
    }
    std::fprintf(stderr, "%s\n", entry.line.c_str());
}

void Logging::info(const char* message) {
    LogEntry entry;
    entry.level = LogLevel::Info;
    entry.line = std::string("INFO: ") + message;
    emit(entry);
}

void Logging::error(const char* message) {
    LogEntry entry;
    entry.level = LogLevel::Error;
    entry.line = std::string("ERROR: ") + message;
    emit(entry);
}

void Logging::debug(const char* message) {
    // Tested before the text is composed, so a disabled debug call builds no strings and reaches
    // no sink either.
    if (!debugEnabled) {
        return;
    }
    LogEntry entry;
    entry.level = LogLevel::Debug;
    entry.line = std::string("DEBUG: ") + message;
    emit(entry);
}

bool Logging::countProblem(const char* source) {
    auto it = problemCounts.find(std::string_view(source));
    if (it == problemCounts.end()) {
        it = problemCounts.emplace(source, 0).first;
    }
    // Counting goes on past the limit: the 32nd line returns true, the 33rd false, and endProblems
    // needs the full total.
    return ++it->second <= problemLinesPerSource;
}

bool Logging::isBareFailureLine(const std::string& line) {
    for (const std::string_view bare : {" - std::ios_base::failure Exception", " - std::exception Exception"}) {
        // The size test must come first, or the subtraction would wrap for a short line and substr
        // would throw.
        if (line.size() >= bare.size() && std::string_view(line).substr(line.size() - bare.size()) == bare) {
            return true;
        }
    }
    return false;
}

void Logging::readerError(const char* source, const char* line) {
    if (countProblem(source)) {
        error(line);
    }
}

void Logging::beginLoad() {
    loading = true;
    cut = false;
}

bool Logging::inputCut() {
    // Only the first cut takes the snapshot; readerError keeps counting afterwards, and a later
    // copy would include those lines.
    if (loading && !cut) {
        cut = true;
        countsAtCut = problemCounts;
    }
    return loading;
}

void Logging::endProblems() {
    std::map<std::string, std::uint64_t, std::less<>> counts;
    // Swapping into a local map lets the state be reset before emit runs. A source with 40 counted
    // lines yields "and 8 more problems".
    counts.swap(cut ? countsAtCut : problemCounts); // what was left out after a cut is not summed up
    problemCounts.clear();
    countsAtCut.clear();
    loading = false;
    cut = false;
    for (const auto& [source, count] : counts) {
        if (count > problemLinesPerSource) {
            LogEntry entry;
            entry.level = LogLevel::Error;
            entry.source = source;
            entry.message = "and " + std::to_string(count - problemLinesPerSource) + " more problems";
            entry.line = "ERROR: " + source + ": " + entry.message;
            emit(entry);
        }
    }
}

void Logging::problem(const char* source, std::int64_t offset, const std::string& message) {
    if (cut || !countProblem(source)) {
        return;
    }
    LogEntry entry;
    entry.level = LogLevel::Error;
    entry.source = source;
    entry.offset = offset;
    entry.message = message;
    entry.line = "ERROR: " + entry.source + ": " + message + " (offset " + std::to_string(offset) + ")";
    emit(entry);
}

void Logging::setSink(Sink newSink) {
    sink = std::move(newSink);
    problemCounts.clear();
}

} // namespace quarnel
