// The bounds a level source must keep before it is parsed: its size, the number of values it
// holds, how deeply its arrays and inline tables nest and how many parts a dotted key has. The
// TOML parser recurses on nesting and dotted keys and keeps every value as a node of its own, so
// a few bytes of brackets could overflow its stack and a long array could take gigabytes.
#pragma once

#include "mapc/core/Diagnostics.h"

#include <cstddef>
#include <string>

namespace quarnel::mapc {

class SourceLimits {
public:
    // A level at the tile cap written out tile by tile, as the decompiler writes it, takes about
    // 59 MB; the largest source is a little more.
    static constexpr std::size_t MaxBytes = 64u << 20;
    // Values (numbers, strings, arrays, tables): the tile cap's vertices are 5.3 million numbers.
    static constexpr std::size_t MaxValues = 8'000'000;
    // Arrays and inline tables inside each other; the deepest a level needs is 3 (raw tiles).
    static constexpr int MaxNesting = 32;
    // Parts of one dotted key or table header; the level format uses at most 3.
    static constexpr int MaxKeyParts = 32;

    virtual ~SourceLimits() = default;

    // The compiler, before parsing text (named file in messages): false after reporting where the
    // text passes a bound, or where a string starts that is never closed. Strings and comments
    // are skipped as the parser would read them.
    static bool check(const std::string& text, const std::string& file, Diagnostics& diagnostics);
    // The compiler, before reading a file of size bytes: false after reporting that it is larger
    // than MaxBytes.
    static bool checkSize(std::size_t size, const std::string& file, Diagnostics& diagnostics);
};

} // namespace quarnel::mapc
