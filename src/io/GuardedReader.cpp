// The log side of the reader guard, kept out of the header so that readers need not include the log.
#include "io/GuardedReader.h"

#include "base/Logging.h"

namespace quarnel {

void GuardedReader::problem(std::int64_t offset, const std::string& message) const {
    if (Logging* log = Logging::instance()) {
        log->problem(name, offset, message);
    }
}

void GuardedReader::shortfall(DataInputStream& stream, std::int64_t offset,
                              const std::string& message) const {
    stream.markRunShort();
    Logging* log = Logging::instance();
    if (log != nullptr && !log->inputCut()) {
        log->problem(name, offset, message);
    }
}

void GuardedReader::logStreamFailure() const {
    logError(streamFailureLine);
    if (Logging* log = Logging::instance()) {
        log->inputCut();
    }
}

void GuardedReader::logError(const char* line) const {
    if (Logging* log = Logging::instance()) {
        log->readerError(name, line);
    }
}

} // namespace quarnel
