// Reads one table of the level description: typed values with their source places, reals given
// as numbers or as the exact bits "0x…" of a binary64, and a report of every key that no reader
// asked for (usually a misspelling).
#pragma once

#include "mapc/core/Diagnostics.h"

#include <toml++/toml.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarnel::mapc {

// The values a number of the description may take, both ends included; every real must also be
// finite (except where the engine ignores the value). The ranges keep all later arithmetic of the compiler
// and the engine's 32-bit floats in bounds (docs/level-format.md lists them).
struct NumberRange {
    double low;
    double high;
};

namespace ranges {
// Coordinates, heights and lengths: beyond a million texels a float no longer resolves a tenth of one.
constexpr NumberRange Coordinate{-1e6, 1e6};
// Directions given as vectors (camera heading and view).
constexpr NumberRange Direction{-1e6, 1e6};
// Angles in degrees.
constexpr NumberRange Angle{-360.0, 360.0};
constexpr NumberRange Pitch{-90.0, 90.0};
// Light shares of a zone and attenuation terms.
constexpr NumberRange Share{0.0, 1000.0};
constexpr NumberRange Attenuation{0.0, 1e6};
// Reals the engine reads and ignores: any bits, so that a decompiled level compiles back to the same bytes.
constexpr NumberRange Ignored{-std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::infinity()};
} // namespace ranges

class TomlTable {
public:
    // what names the table in messages ("zone 'hall'"); file is the description's path.
    TomlTable(const toml::table& table, std::string what, std::string file, Diagnostics& diagnostics);
    virtual ~TomlTable() = default;

    // Where a node, or this table, was written.
    SourcePlace placeOf(const toml::node& node) const;
    SourcePlace place() const { return placeOf(source); }
    // Where the value of key was written, or the table when the key is absent.
    SourcePlace placeOf(const std::string& key) const;
    const std::string& name() const { return what; }
    const std::string& fileName() const { return file; }
    Diagnostics& diag() const { return diagnostics; }

    bool has(const std::string& key) const { return source.contains(key); }
    // The node of key, marked as read; null when absent.
    const toml::node* node(const std::string& key);

    // Typed values; a value of the wrong type or outside its range is reported and treated as absent.
    std::optional<double> real(const std::string& key, const NumberRange& range);
    double real(const std::string& key, const NumberRange& range, double fallback) {
        return real(key, range).value_or(fallback);
    }
    std::optional<std::int64_t> integer(const std::string& key);
    // An integer that must fit a 32-bit signed int.
    std::optional<std::int32_t> int32(const std::string& key);
    // An integer from low to high.
    std::optional<std::int64_t> integer(const std::string& key, std::int64_t low, std::int64_t high);
    std::optional<std::string> text(const std::string& key);
    std::optional<bool> flag(const std::string& key);
    // An array of exactly count reals (count 0: any length ≥ 1), each inside range.
    std::optional<std::vector<double>> reals(const std::string& key, std::size_t count,
                                             const NumberRange& range);
    const toml::array* array(const std::string& key);
    const toml::table* table(const std::string& key);
    // The tables of an array of tables (a missing key gives none).
    std::vector<const toml::table*> tables(const std::string& key);

    // An error that follows from a key the reader asked for and did not find ("an opening needs a
    // top or a height"). Left out when the table holds a key no reader asked for that is a
    // misspelling of one that was asked for: finish() reports that key, and this only follows from it.
    void missing(const SourcePlace& place, const std::string& message);
    // Reports every key that was not read, naming the asked-for key it likely misspells.
    void finish();

    // A real from a node: an integer, a float, or a string "0x" + 16 hex digits giving the bits.
    static bool realOf(const toml::node& node, double& value);
    // Every reader of a number: true when value is finite and inside range; otherwise reports
    // "'key' of what must be ..." at place.
    static bool checkRange(Diagnostics& diagnostics, const SourcePlace& place, const std::string& key,
                           const std::string& what, double value, const NumberRange& range);
    // A whole number read by hand (ids, kinds, positions) as a 32-bit int; one that does not fit is
    // reported as a value of key and read as 0.
    static std::int32_t int32Of(const toml::value<std::int64_t>& value, Diagnostics& diagnostics,
                                const SourcePlace& place, const std::string& key);
    // The same for a whole number read by hand (ids, kinds): it must lie from low to high.
    static bool checkRange(Diagnostics& diagnostics, const SourcePlace& place, const std::string& key,
                           const std::string& what, std::int64_t value, std::int64_t low, std::int64_t high);

private:
    void wrongType(const std::string& key, const char* expected);
    // The key asked for that `unknown` is a slip of the keyboard of; empty when none is near.
    std::string nearestAsked(const std::string& unknown) const;
    // A key of the table that no reader asked for and that misspells one that was asked for.
    bool hasMisspelling() const;
    // The value of key as toml type T, or nullptr: absent, or (reported) of another type.
    template <typename T> const auto* typed(const std::string& key, const char* expected);

    const toml::table& source;
    std::string what;
    std::string file;
    Diagnostics& diagnostics;
    std::set<std::string> read;
};

} // namespace quarnel::mapc
