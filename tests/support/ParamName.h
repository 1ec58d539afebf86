// Readable names for the cases of parameterised tests: any text made into a test name (letters
// and digits, every other run of characters one underscore), as GoogleTest requires.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

namespace quarnel::test {

inline std::string paramName(const std::string& text) {
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name.empty() ? std::string("case") : name;
}

// A float case: "NaN", "inf", "minus_inf", "1e_30", "minus_1e_30" and the like.
inline std::string paramName(float value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    char digits[32];
    std::snprintf(digits, sizeof digits, "%g", static_cast<double>(std::fabs(value)));
    return paramName((std::signbit(value) ? "minus " : "") + std::string(digits));
}

} // namespace quarnel::test
