#include "mapinfo/ProblemPlace.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace quarnel::tools {
namespace {

// Messages quote level data of any length, so they are scanned by hand in one pass each rather
// than by a backtracking pattern matcher.

bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// The run of number characters at text[at...]; empty when there is none. Moves at past it.
std::string_view numberAt(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && isNumberChar(text[at])) {
        ++at;
    }
    return text.substr(start, at - start);
}

bool literalAt(std::string_view text, std::size_t& at, std::string_view literal) {
    if (text.substr(at, literal.size()) != literal) {
        return false;
    }
    at += literal.size();
    return true;
}

// The first "(a, b, c)" of numbers in the text.
bool firstTriple(std::string_view text, std::string_view (&parts)[3]) {
    for (std::size_t open = text.find('('); open != std::string_view::npos; open = text.find('(', open + 1)) {
        std::size_t at = open + 1;
        bool whole = true;
        for (int i = 0; i < 3 && whole; ++i) {
            parts[i] = numberAt(text, at);
            whole = !parts[i].empty() && literalAt(text, at, i < 2 ? std::string_view(", ") : std::string_view(")"));
        }
        if (whole) {
            return true;
        }
    }
    return false;
}

// The name in the first "zone 'NAME'" of the text.
bool firstZoneName(std::string_view text, std::string_view& name) {
    const std::size_t start = text.find("zone '");
    if (start == std::string_view::npos) {
        return false;
    }
    const std::size_t from = start + 6;
    const std::size_t close = text.find('\'', from);
    if (close == std::string_view::npos) {
        return false;
    }
    name = text.substr(from, close - from);
    return true;
}

// The number in the first "zone N" (N an optional minus and digits) of the text.
bool firstZoneId(std::string_view text, std::string_view& digits) {
    for (std::size_t start = text.find("zone "); start != std::string_view::npos;
         start = text.find("zone ", start + 1)) {
        std::size_t at = start + 5;
        const std::size_t from = at;
        if (at < text.size() && text[at] == '-') {
            ++at;
        }
        const std::size_t firstDigit = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        if (at > firstDigit) {
            digits = text.substr(from, at - from);
            return true;
        }
    }
    return false;
}

} // namespace

ProblemPlace ProblemPlace::of(const std::string& message, const std::map<std::int32_t, std::string>& names) {
    ProblemPlace place;
    std::string_view parts[3];
    if (firstTriple(message, parts)) {
        const double x = std::strtod(std::string(parts[0]).c_str(), nullptr);
        const double y = std::strtod(std::string(parts[1]).c_str(), nullptr);
        const double z = std::strtod(std::string(parts[2]).c_str(), nullptr);
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::fabs(x) < 1e30 &&
            std::fabs(y) < 1e30 && std::fabs(z) < 1e30) {
            place.point = Vec(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        }
    }
    std::string_view found;
    if (firstZoneName(message, found)) {
        for (const auto& [id, name] : names) {
            if (name == found) {
                place.zone = id;
            }
        }
    } else if (firstZoneId(message, found)) {
        const long long id = std::strtoll(std::string(found).c_str(), nullptr, 10);
        if (id >= std::numeric_limits<std::int32_t>::min() &&
            id <= std::numeric_limits<std::int32_t>::max()) {
            place.zone = static_cast<std::int32_t>(id);
        }
    }
    place.camera = message.find("camera") != std::string::npos;
    return place;
}

} // namespace quarnel::tools
