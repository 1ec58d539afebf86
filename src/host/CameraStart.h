// --camera X,Y,Z[,YAW[,PITCH]] and --camera-zone NAME: the camera starts there instead of where
// the level puts it, in either mode, as if the level said so (yaw and pitch in degrees, turned
// into directions as the level compiler turns a source's camera).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quarnel {

class Canvas3D;
class Options;

class CameraStart {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double yaw = 0.0;   // degrees: 0 looks along +z, 90 along -x
    double pitch = 0.0; // degrees up
    bool pitchGiven = false;

    virtual ~CameraStart() = default;

    // The option's text; nullopt with the reason in `error` when it is not 3 to 5 numbers.
    static std::optional<CameraStart> parse(const std::string& text, std::string& error);

    // Puts the facade's camera there, in the zone named `zoneName` (looked up in `zoneNames`, the
    // source's zones) or, without one, the zone whose floor lies below the point. False with the
    // reason in `error` when there is no such zone.
    bool place(Canvas3D& canvas, const std::string& zoneName,
               const std::vector<std::pair<std::int32_t, std::string>>& zoneNames, std::string& error) const;

    // Both modes after the load: places the camera when the options give one (--camera); false
    // after telling err why it cannot be placed.
    static bool placeFrom(const Options& options, Canvas3D& canvas,
                          const std::vector<std::pair<std::int32_t, std::string>>& zoneNames, std::ostream& err);
};

} // namespace quarnel
