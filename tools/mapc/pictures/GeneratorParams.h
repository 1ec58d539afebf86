// The parameters a texture or sprite generator is given in the level description: numbers,
// pairs, colours ("#rrggbb" or [r, g, b]) and words. Generators ask for what they use with a
// default; what was given but never asked for, or given in the wrong form, is reported.
#pragma once

#include "mapc/core/Diagnostics.h"

#include <map>
#include <string>
#include <vector>

namespace quarnel::mapc {

// A colour with components 0 to 255 (fractions allowed while mixing).
struct Colour {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

class GeneratorParams {
public:
    virtual ~GeneratorParams() = default;

    // The compiler, once per key of the description.
    void setNumbers(const std::string& key, std::vector<double> numbers, const SourcePlace& place);
    void setText(const std::string& key, const std::string& text, const SourcePlace& place);

    // Generators: the value of key, a number from low to high, or fallback when it was not given
    // (or was wrong, which is reported). Every parameter has its range, so that no value can
    // divide by zero, overflow or make a generator's work grow.
    double number(const std::string& key, double fallback, double low, double high);
    // A whole number from low to high.
    int integer(const std::string& key, int fallback, int low, int high);
    // As many numbers as fallback holds, each from low to high.
    std::vector<double> numbers(const std::string& key, std::vector<double> fallback, double low,
                                double high);
    Colour colour(const std::string& key, Colour fallback);
    std::string text(const std::string& key, const std::string& fallback);

    // Keys given but never asked for.
    std::vector<std::string> unused() const;
    // Values in the wrong form, found while the generator asked for them.
    const std::vector<Diagnostic>& problems() const { return found; }
    SourcePlace placeOf(const std::string& key) const;

private:
    // The value of key as one number, or fallback; not range-checked.
    double number(const std::string& key, double fallback);
    struct Value {
        std::vector<double> numbers;
        std::string text;
        bool isText = false;
        bool used = false;
        SourcePlace place;
    };
    Value* lookup(const std::string& key);
    void problem(const Value& value, const std::string& message);

    std::map<std::string, Value> values;
    std::vector<Diagnostic> found;
};

} // namespace quarnel::mapc
