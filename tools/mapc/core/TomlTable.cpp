/*
 * Wraps one parsed table and turns its keys into checked C++ values, sending each problem to the
 * shared diagnostics and carrying on instead of throwing. The typed readers look their key up
 * through node(), which also notes the name in the set of asked keys, and then test the type and,
 * where one is given, the range. A reader returns an empty optional or a null pointer both for an
 * absent key and for a rejected value, the latter after an error. finish() compares the table's
 * keys with that set, so it must run after the last read. The table and the diagnostics are held
 * by reference and must outlive the object.
 */
#include "mapc/core/TomlTable.h"

#include "mapc/core/Spelling.h"

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>

namespace quarnel::mapc {

TomlTable::TomlTable(const toml::table& table, std::string name, std::string path, Diagnostics& diag)
    : source(table), what(std::move(name)), file(std::move(path)), diagnostics(diag) {}

SourcePlace TomlTable::placeOf(const toml::node& node) const {
    const toml::source_region& region = node.source();
    return {file, int(region.begin.line), int(region.begin.column)};
}

SourcePlace TomlTable::placeOf(const std::string& key) const {
    const toml::node* found = source.get(key);
    return found != nullptr ? placeOf(*found) : place();
}

// The name is recorded even when the key is absent: nearestAsked() suggests just such asked but
// absent names. has() and placeOf() record nothing, so using them alone leaves a key unknown to
// finish().
const toml::node* TomlTable::node(const std::string& key) {
    read.insert(key);
    return source.get(key);
}

void TomlTable::wrongType(const std::string& key, const char* expected) {
    diagnostics.error(placeOf(key), "'" + key + "' of " + what + " must be " + expected);
}

// Accepts three spellings of a real and reports nothing itself, so the caller words the error. On
// false, value is left as it was, because the string branch writes it after the last digit has
// passed.
bool TomlTable::realOf(const toml::node& node, double& value) {
    if (const auto* i = node.as_integer()) {
        value = double(i->get());
        return true;
    }
    if (const auto* f = node.as_floating_point()) {
        value = f->get();
        return true;
    }
    if (const auto* s = node.as_string()) {
        const std::string& text = s->get();
        // The length must be 18, the two characters of the prefix plus sixteen digits, so short
        // forms such as 0x1 are refused and not padded.
        if (text.size() != 18 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
            return false;
        }
        std::uint64_t bits = 0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            const char c = text[i];
            int digit = -1;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            }
            if (digit < 0) {
                return false;
            }
            // The first digit ends up in the highest four bits. Sixteen digits fill the 64 bits
            // exactly, so no bit is shifted out.
            bits = (bits << 4) | std::uint64_t(digit);
        }
        // Copies the bit pattern without converting the number: 0x3FF0000000000000 becomes 1.0,
        // not a huge integer. Infinities and NaNs can come out too, and it is left to checkRange()
        // to refuse them.
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    return false;
}

bool TomlTable::checkRange(Diagnostics& diagnostics, const SourcePlace& place, const std::string& key,
                           const std::string& what, double value, const NumberRange& range) {
    // Ignored has to be recognised by its bounds and let through first, since the finite test
    // would refuse the infinities and NaNs that this range permits.
    const bool ignored = range.low == ranges::Ignored.low && range.high == ranges::Ignored.high;
    if (ignored || (std::isfinite(value) && value >= range.low && value <= range.high)) {
        return true;
    }
    diagnostics.error(place, "'" + key + "' of " + what + " must be a finite number from " +
                                 number(range.low) + " to " + number(range.high) + ", not " + number(value));
    return false;
}

bool TomlTable::checkRange(Diagnostics& diagnostics, const SourcePlace& place, const std::string& key,
                           const std::string& what, std::int64_t value, std::int64_t low, std::int64_t high) {
    if (value >= low && value <= high) {
        return true;
    }
    diagnostics.error(place, "'" + key + "' of " + what + " must be a whole number from " +
                                 std::to_string(low) + " to " + std::to_string(high) + ", not " +
                                 std::to_string(value));
    return false;
}

std::int32_t TomlTable::int32Of(const toml::value<std::int64_t>& value, Diagnostics& diagnostics,
                                const SourcePlace& place, const std::string& key) {
    const std::int64_t v = value.get();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        diagnostics.error(place,
                          "'" + key + "' must be a whole number that fits 32 bits, not " + std::to_string(v));
        return 0;
    }
    return std::int32_t(v);
}

std::optional<double> TomlTable::real(const std::string& key, const NumberRange& range) {
    const toml::node* found = node(key);
    if (found == nullptr) {
        return std::nullopt;
    }
    double value = 0.0;
    if (!realOf(*found, value)) {
        wrongType(key, "a number");
        return std::nullopt;
    }
    if (!checkRange(diagnostics, placeOf(*found), key, what, value, range)) {
        return std::nullopt;
    }
    return value;
}

// Separates the two reasons for a null result: an absent key stays silent, while a value of
// another type is reported. as() does not convert, so 64.0 is no whole number here. The pointer
// leads into the parsed table and lives as long as that does.
template <typename T> const auto* TomlTable::typed(const std::string& key, const char* expected) {
    const toml::node* found = node(key);
    const auto* value = found != nullptr ? found->as<T>() : nullptr;
    if (found != nullptr && value == nullptr) {
        wrongType(key, expected);
    }
    return value;
}

std::optional<std::int64_t> TomlTable::integer(const std::string& key) {
    if (const auto* i = typed<std::int64_t>(key, "a whole number")) {
        return i->get();
    }
    return std::nullopt;
}

std::optional<std::int32_t> TomlTable::int32(const std::string& key) {
    const std::optional<std::int64_t> value = integer(key);
    if (!value) {
        return std::nullopt;
    }
    // Compared while still 64 bits wide, because after the cast an oversized value could look like
    // a valid one.
    if (*value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max()) {
        wrongType(key, "a whole number that fits 32 bits");
        return std::nullopt;
    }
    return std::int32_t(*value);
}

std::optional<std::int64_t> TomlTable::integer(const std::string& key, std::int64_t low, std::int64_t high) {
    const std::optional<std::int64_t> value = integer(key);
    // An empty value was either absent or already reported by integer(key), so the test stops
    // there without a second error.
    if (!value || !checkRange(diagnostics, placeOf(key), key, what, *value, low, high)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> TomlTable::text(const std::string& key) {
    if (const auto* s = typed<std::string>(key, "a string")) {
        return s->get();
    }
    return std::nullopt;
}

std::optional<bool> TomlTable::flag(const std::string& key) {
    if (const auto* b = typed<bool>(key, "true or false")) {
        return b->get();
    }
    return std::nullopt;
}

// Works in two passes, types and length first and ranges second. A failure in the first is
// reported once at the key, a failure in the second at the offending element, and the first bad
// element ends the reading.
std::optional<std::vector<double>> TomlTable::reals(const std::string& key, std::size_t count,
                                                    const NumberRange& range) {
    const toml::node* found = node(key);
    if (found == nullptr) {
        return std::nullopt;
    }
    const toml::array* list = found->as_array();
    std::vector<double> values;
    bool ok = list != nullptr && (count == 0 ? !list->empty() : list->size() == count);
    if (ok) {
        for (const toml::node& element : *list) {
            double value = 0.0;
            ok = ok && realOf(element, value);
            // One value is pushed per element even after a failure. Once the first pass succeeds,
            // index i therefore means the same entry in values and in the list.
            values.push_back(value);
        }
    }
    if (!ok) {
        const std::string expected =
            count == 0 ? std::string("a list of numbers") : "a list of " + std::to_string(count) + " numbers";
        wrongType(key, expected.c_str());
        return std::nullopt;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!checkRange(diagnostics, placeOf(*list->get(i)), key, what, values[i], range)) {
            return std::nullopt;
        }
    }
    return values;
}

const toml::array* TomlTable::array(const std::string& key) {
    return typed<toml::array>(key, "a list");
}

const toml::table* TomlTable::table(const std::string& key) {
    return typed<toml::table>(key, "a table");
}

// Entries that are not tables are reported and skipped, so the result can be shorter than the list
// and its indexes need not match the list's.
std::vector<const toml::table*> TomlTable::tables(const std::string& key) {
    std::vector<const toml::table*> out;
    const toml::node* found = node(key);
    if (found == nullptr) {
        return out;
    }
    const toml::array* list = found->as_array();
    if (list == nullptr) {
        wrongType(key, "a list of tables");
        return out;
    }
    for (const toml::node& element : *list) {
        if (const toml::table* t = element.as_table()) {
            out.push_back(t);
        } else {
            diagnostics.error(placeOf(element),
                              "every entry of '" + key + "' in " + what + " must be a table");
        }
    }
    return out;
}

// Works on the keys asked for so far. With the limits below, names of up to 7 letters allow one
// edit and names of 8 or more allow two; a 12-letter name would earn three but is capped.
std::string TomlTable::nearestAsked(const std::string& unknown) const {
    // At most one edit in four letters, and two at most, as for file names.
    const std::size_t allowed = std::min<std::size_t>(2, std::max<std::size_t>(1, unknown.size() / 4));
    std::string best;
    // Starting one above the limit lets the strict comparison below accept exactly the distances
    // within it. On a tie the alphabetically first name stays, as the set is sorted.
    std::size_t bestDistance = allowed + 1;
    for (const std::string& asked : read) {
        const std::size_t d = Spelling::distance(unknown, asked);
        // An asked key that the table does contain was spelled correctly somewhere, so the unknown
        // key cannot be a slip for it.
        if (d < bestDistance && !source.contains(asked)) {
            best = asked;
            bestDistance = d;
        }
    }
    return best;
}

bool TomlTable::hasMisspelling() const {
    for (auto&& [key, value] : source) {
        const std::string name(key.str());
        if (read.count(name) == 0 && !nearestAsked(name).empty()) {
            return true;
        }
    }
    return false;
}

// Call this after the reads of the keys the message is about, or a misspelling of them is not
// recognised. When the message is held back, finish() supplies the error in its place, so a caller
// must not skip finish().
void TomlTable::missing(const SourcePlace& place, const std::string& message) {
    if (!hasMisspelling()) {
        diagnostics.error(place, message);
    }
}

void TomlTable::finish() {
    for (auto&& [key, value] : source) {
        const std::string name(key.str());
        if (read.count(name) == 0) {
            const toml::source_region& region = key.source();
            SourcePlace where{file, int(region.begin.line), int(region.begin.column)};
            if (where.line == 0) {
                where = placeOf(value);
            }
            const std::string meant = nearestAsked(name);
            diagnostics.error(where, "unknown key '" + name + "' in " + what +
                                         (meant.empty() ? std::string() : "; did you mean '" + meant + "'?"));
        }
    }
}

} // namespace quarnel::mapc
