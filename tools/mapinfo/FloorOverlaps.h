// Rooms of a level file that fill the same space: zones whose floor tiles share area in plan at
// heights both zones fill. A room on top of another only touches it, and two rooms may share a wall.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarnel {
class Map;
}

namespace quarnel::tools {

class FloorOverlaps {
public:
    virtual ~FloorOverlaps() = default;

    // One message per overlapping pair of zones, the later zone named first, with the area they
    // share (1 square unit or more); at most maxPairs pairs of floor tiles are compared, and a
    // last message says so when the check stopped there.
    static std::vector<std::string> find(const Map& map, std::int64_t maxPairs);
};

} // namespace quarnel::tools
