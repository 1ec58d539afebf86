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

    // Generators: the value of key, or fallback when it was not given.
    double number(const std::string& key, double fallback);
    // A number from low to high (one that sets how much work the generator does).
    double number(const std::string& key, double fallback, double low, double high);
    // A whole number from low to high.
    int integer(const std::string& key, int fallback, int low, int high);
    std::vector<double> numbers(const std::string& key, std::vector<double> fallback);
    Colour colour(const std::string& key, Colour fallback);
    std::string text(const std::string& key, const std::string& fallback);

    // Keys given but never asked for.
    std::vector<std::string> unused() const;
    // Values in the wrong form, found while the generator asked for them.
    const std::vector<Diagnostic>& problems() const { return found; }
    SourcePlace placeOf(const std::string& key) const;

private:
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
