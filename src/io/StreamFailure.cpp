/*
 * Keeps its own copy of the message, because the base class's what() may add error-code text.
 */
#include "io/StreamFailure.h"

namespace quarnel {

StreamFailure::StreamFailure(const std::string& message) : std::ios_base::failure(message), text(message) {}

const char* StreamFailure::what() const noexcept {
    return text.c_str();
}

} // namespace quarnel
