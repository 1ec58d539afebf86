// The stream-failure exception of the level reader: a std::ios_base::failure whose what() is
// exactly the message it was made with, so log texts and tests can rely on it.
#pragma once

#include <ios>
#include <string>

namespace quarnel {

class StreamFailure : public std::ios_base::failure {
public:
    explicit StreamFailure(const std::string& message);
    const char* what() const noexcept override;

private:
    std::string text;
};

} // namespace quarnel
