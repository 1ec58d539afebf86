#include "mapinfo/ProblemPlace.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <regex>

namespace quarnel::tools {

ProblemPlace ProblemPlace::of(const std::string& message, const std::map<std::int32_t, std::string>& names) {
    ProblemPlace place;
    static const std::regex triple(R"(\((-?[0-9.eE+-]+), (-?[0-9.eE+-]+), (-?[0-9.eE+-]+)\))");
    static const std::regex zoneId(R"(zone (-?[0-9]+))");
    static const std::regex zoneName(R"(zone '([^']*)')");
    std::smatch match;
    if (std::regex_search(message, match, triple)) {
        const double x = std::strtod(match[1].str().c_str(), nullptr);
        const double y = std::strtod(match[2].str().c_str(), nullptr);
        const double z = std::strtod(match[3].str().c_str(), nullptr);
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::fabs(x) < 1e30 &&
            std::fabs(y) < 1e30 && std::fabs(z) < 1e30) {
            place.point = Vec(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        }
    }
    if (std::regex_search(message, match, zoneName)) {
        for (const auto& [id, name] : names) {
            if (name == match[1].str()) {
                place.zone = id;
            }
        }
    } else if (std::regex_search(message, match, zoneId)) {
        const long long id = std::strtoll(match[1].str().c_str(), nullptr, 10);
        if (id >= std::numeric_limits<std::int32_t>::min() &&
            id <= std::numeric_limits<std::int32_t>::max()) {
            place.zone = static_cast<std::int32_t>(id);
        }
    }
    place.camera = message.find("camera") != std::string::npos;
    return place;
}

} // namespace quarnel::tools
