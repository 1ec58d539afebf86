// Where a problem's message puts it on the plan: the first point "(x, y, z)" it quotes, the zone
// it names ("zone 3", or "zone 'hall'" by a source's name), and whether it speaks of the camera.
#pragma once

#include "geometry/Vec.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quarnel::tools {

class ProblemPlace {
public:
    virtual ~ProblemPlace() = default;

    // Reads the message; names gives zones their source names by id. Numbers too large for a
    // place name none.
    static ProblemPlace of(const std::string& message, const std::map<std::int32_t, std::string>& names);

    std::optional<Vec> point;
    std::optional<std::int32_t> zone;
    bool camera = false;
};

} // namespace quarnel::tools
