/*
 * Keeps the values given for a generator and hands them out with type and range checks. The
 * setters fill a map by key; the getters go through lookup, which marks a key as asked for, and
 * return the fallback when the key is absent or its value is wrong. Wrong values add a diagnostic
 * with the value's own place, so a generator can carry on and its caller collects the problems
 * later. unused() gives a meaningful answer only after the generator has read its parameters.
 */
#include "mapc/pictures/GeneratorParams.h"

#include <algorithm>
#include <cmath>

namespace quarnel::mapc {

// A key set twice keeps the later value. isText decides which of the two fields counts, so one
// left over from an earlier set does no harm.
void GeneratorParams::setNumbers(const std::string& key, std::vector<double> numbers,
                                 const SourcePlace& place) {
    Value& value = values[key];
    value.numbers = std::move(numbers);
    value.isText = false;
    value.place = place;
}

void GeneratorParams::setText(const std::string& key, const std::string& text, const SourcePlace& place) {
    Value& value = values[key];
    value.text = text;
    value.isText = true;
    value.place = place;
}

// Marks the key as used before its form is checked, so a wrong value is reported as a problem and
// not also as unused. The pointer stays valid while entries are added, as std::map does not move
// them.
GeneratorParams::Value* GeneratorParams::lookup(const std::string& key) {
    auto it = values.find(key);
    if (it == values.end()) {
        return nullptr;
    }
    it->second.used = true;
    return &it->second;
}

void GeneratorParams::problem(const Value& value, const std::string& message) {
    found.push_back({value.place, true, message});
}

double GeneratorParams::number(const std::string& key, double fallback) {
    Value* value = lookup(key);
    if (value == nullptr) {
        return fallback;
    }
    if (value->isText || value->numbers.size() != 1) {
        problem(*value, "'" + key + "' must be a number");
        return fallback;
    }
    return value->numbers[0];
}

double GeneratorParams::number(const std::string& key, double fallback, double low, double high) {
    const std::size_t before = found.size(); // a value of the wrong form is reported once
    const double value = number(key, fallback);
    // An unchanged count means the value had the right form, and a found key means it was given,
    // so the fallback itself is not held to the range. Asking for 4 to 4096 with a given 2 reports
    // once and returns the fallback.
    if (found.size() == before && lookup(key) != nullptr && (value < low || value > high)) {
        // The free function number() needs its full name here, because the member of that name
        // hides it.
        problem(*lookup(key), "'" + key + "' must be a number from " + quarnel::mapc::number(low) + " to " +
                                  quarnel::mapc::number(high));
        return fallback;
    }
    return value;
}

int GeneratorParams::integer(const std::string& key, int fallback, int low, int high) {
    const std::size_t before = found.size(); // a value of the wrong form is reported once
    const double value = number(key, fallback);
    // Adds the whole-number test to the range test: 1.5 for a 0 to 1 switch is reported and the
    // fallback is used. The cast below thus only sees a whole value within int limits, or the
    // fallback.
    if (found.size() == before && lookup(key) != nullptr &&
        (value != std::floor(value) || value < low || value > high)) {
        problem(*lookup(key), "'" + key + "' must be a whole number from " + std::to_string(low) + " to " +
                                  std::to_string(high));
        return fallback;
    }
    return int(value);
}

std::vector<double> GeneratorParams::numbers(const std::string& key, std::vector<double> fallback, double low,
                                             double high) {
    Value* value = lookup(key);
    if (value == nullptr) {
        return fallback;
    }
    // The fallback's size sets the required count, and a single bad element rejects the whole list
    // instead of being replaced alone.
    if (value->isText || value->numbers.size() != fallback.size() ||
        std::any_of(value->numbers.begin(), value->numbers.end(),
                    [low, high](double n) { return n < low || n > high; })) {
        problem(*value, "'" + key + "' must be " + std::to_string(fallback.size()) + " numbers from " +
                            quarnel::mapc::number(low) + " to " + quarnel::mapc::number(high));
        return fallback;
    }
    return value->numbers;
}

Colour GeneratorParams::colour(const std::string& key, Colour fallback) {
    Value* value = lookup(key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->isText) {
        const std::vector<double>& n = value->numbers;
        if (n.size() == 3 &&
            std::all_of(n.begin(), n.end(), [](double c) { return c >= 0.0 && c <= 255.0; })) {
            return {n[0], n[1], n[2]};
        }
        problem(*value, "'" + key + "' must be a colour: \"#rrggbb\" or [red, green, blue] of 0 to 255");
        return fallback;
    }
    const std::string& text = value->text;
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    // The exact length of 7 is checked first, so reading characters 1 to 6 stays inside the
    // string. Short forms such as #rgb are rejected.
    if (text.size() == 7 && text[0] == '#') {
        int digits[6];
        bool ok = true;
        for (int i = 0; i < 6; ++i) {
            digits[i] = hex(text[static_cast<std::size_t>(i + 1)]);
            ok = ok && digits[i] >= 0;
        }
        if (ok) {
            // Each pair is high digit times 16 plus low digit: #84542e gives 132, 84 and 46.
            return {double(digits[0] * 16 + digits[1]), double(digits[2] * 16 + digits[3]),
                    double(digits[4] * 16 + digits[5])};
        }
    }
    problem(*value, "'" + key + "' must be a colour: \"#rrggbb\" or [red, green, blue]");
    return fallback;
}

// Checks only that a word was given; which words mean something is left to the generator.
std::string GeneratorParams::text(const std::string& key, const std::string& fallback) {
    Value* value = lookup(key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->isText) {
        problem(*value, "'" + key + "' must be a word in quotes");
        return fallback;
    }
    return value->text;
}

// Keys come out in alphabetical order, as the map is sorted.
std::vector<std::string> GeneratorParams::unused() const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : values) {
        if (!value.used) {
            keys.push_back(key);
        }
    }
    return keys;
}

// Looks in the map directly, so asking for a place does not mark the key as used. An unknown key
// gives a default SourcePlace.
SourcePlace GeneratorParams::placeOf(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? SourcePlace{} : it->second.place;
}

} // namespace quarnel::mapc
