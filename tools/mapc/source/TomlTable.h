// Reads one table of the level description: typed values with their source places, reals given
// as numbers or as the exact bits "0x…" of a binary64, and a report of every key that no reader
// asked for (usually a misspelling).
#pragma once

#include "mapc/source/Diagnostics.h"

#include <toml++/toml.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quarnel::mapc {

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

    // Typed values; a value of the wrong type is reported and treated as absent.
    std::optional<double> real(const std::string& key);
    double real(const std::string& key, double fallback) { return real(key).value_or(fallback); }
    std::optional<std::int64_t> integer(const std::string& key);
    // An integer that must fit a 32-bit signed int.
    std::optional<std::int32_t> int32(const std::string& key);
    std::optional<std::string> text(const std::string& key);
    std::optional<bool> flag(const std::string& key);
    // An array of exactly count reals (count 0: any length ≥ 1).
    std::optional<std::vector<double>> reals(const std::string& key, std::size_t count);
    const toml::array* array(const std::string& key);
    const toml::table* table(const std::string& key);
    // The tables of an array of tables (a missing key gives none).
    std::vector<const toml::table*> tables(const std::string& key);

    // Reports every key that was not read.
    void finish();

    // A real from a node: an integer, a float, or a string "0x" + 16 hex digits giving the bits.
    static bool realOf(const toml::node& node, double& value);

private:
    void wrongType(const std::string& key, const char* expected);
    // The value of key as toml type T, or nullptr: absent, or (reported) of another type.
    template <typename T> const auto* typed(const std::string& key, const char* expected);

    const toml::table& source;
    std::string what;
    std::string file;
    Diagnostics& diagnostics;
    std::set<std::string> read;
};

} // namespace quarnel::mapc
