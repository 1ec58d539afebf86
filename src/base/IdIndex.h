// Finds the records of a list by their 32-bit id without walking the list: the (id, position) pairs
// sorted once, then searched by halving. Built in n log n when the list is complete; the owner of
// the list keeps it and says when it is out of date.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quarnel {

class IdIndex {
public:
    virtual ~IdIndex() = default;

    // Indexes positions 0 to count - 1 of a list, idOf(position) giving each one's id.
    template <typename IdOf> void build(std::size_t count, IdOf&& idOf) {
        entries.clear();
        entries.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            entries.push_back(Entry{idOf(i), static_cast<std::uint32_t>(i)});
        }
        // Position breaks ties, so the first record of an id comes first, as a walk would find it.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.id != b.id ? a.id < b.id : a.position < b.position;
        });
        indexed = count;
        built = true;
    }
    // Forgets every entry; covers() is then false.
    void clear() {
        entries.clear();
        entries.shrink_to_fit();
        indexed = 0;
        built = false;
    }
    // Whether the index was built for a list of exactly this length (the owner's check that no
    // record was added since).
    bool covers(std::size_t listSize) const { return built && indexed == listSize; }

    // The position of the first record with this id, or -1.
    std::int64_t first(std::int32_t id) const {
        const auto [begin, end] = range(id);
        return begin == end ? -1 : static_cast<std::int64_t>(begin->position);
    }
    // Calls visit(position) for every record with this id, in list order.
    template <typename Visit> void forEach(std::int32_t id, Visit&& visit) const {
        const auto [begin, end] = range(id);
        for (auto it = begin; it != end; ++it) {
            visit(static_cast<std::size_t>(it->position));
        }
    }

private:
    struct Entry {
        std::int32_t id;
        std::uint32_t position; // in the list; lists are capped far below 2^32 records
    };
    std::pair<std::vector<Entry>::const_iterator, std::vector<Entry>::const_iterator>
    range(std::int32_t id) const {
        return std::equal_range(entries.begin(), entries.end(), Entry{id, 0},
                                [](const Entry& a, const Entry& b) { return a.id < b.id; });
    }

    std::vector<Entry> entries; // sorted by id, then position
    std::size_t indexed = 0;    // length of the list it was built for
    bool built = false;
};

} // namespace quarnel
