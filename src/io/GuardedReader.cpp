// The log side of the reader guard, kept out of the header so that readers need not include the log.
#include "io/GuardedReader.h"

#include "base/Logging.h"

namespace quarnel {

void GuardedReader::problem(std::int64_t offset, const std::string& message) const {
    if (Logging* log = Logging::instance()) {
        log->problem(name, offset, message);
    }
}

void GuardedReader::logError(const char* line) const {
    if (Logging* log = Logging::instance()) {
        log->readerError(name, line);
    }
}

} // namespace quarnel
