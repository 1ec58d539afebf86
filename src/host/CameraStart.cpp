/*
 * Turns the text of a camera option into a position and angles, then writes them to the engine's
 * camera. placeFrom does nothing without the option; otherwise it calls place and prints the error
 * text that comes back. place needs an engine that already has a camera and a map, and takes the
 * zone from a given name or from the floor below the position. It writes to the camera only after
 * every check has passed, so a failure leaves the camera as it was.
 */
#include "host/CameraStart.h"

#include "base/PortableMath.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "engine/ReloadView.h"
#include "host/Options.h"
#include "world/Map.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <sstream>

namespace quarnel {

std::optional<CameraStart> CameraStart::parse(const std::string& text, std::string& error) {
    std::vector<double> numbers;
    std::string part;
    std::istringstream parts(text);
    // For "1,2,3," getline yields just three parts and no empty fourth, which is why the last
    // character is tested after the loop.
    while (std::getline(parts, part, ',')) {
        double value = 0.0;
        const char* end = part.data() + part.size();
        const auto [stop, failure] = std::from_chars(part.data(), end, value);
        // The whole part must be used up, so "5m" and " 2" with its leading space both fail.
        // from_chars also reads "inf" and "nan", hence the finite test.
        if (failure != std::errc() || stop != end || !std::isfinite(value) || std::fabs(value) > 1e7) {
            error = "'" + part + "' is not a number (--camera X,Y,Z[,YAW[,PITCH]])";
            return std::nullopt;
        }
        numbers.push_back(value);
    }
    if (numbers.size() < 3 || numbers.size() > 5 || text.empty() || text.back() == ',') {
        error = "'" + text + "' is not X,Y,Z[,YAW[,PITCH]]";
        return std::nullopt;
    }
    CameraStart start;
    start.x = numbers[0];
    start.y = numbers[1];
    start.z = numbers[2];
    start.yaw = numbers.size() > 3 ? numbers[3] : 0.0;
    start.pitchGiven = numbers.size() > 4;
    start.pitch = start.pitchGiven ? numbers[4] : 0.0;
    // Below 90 degrees the cosine stays above 0, so the view direction keeps a horizontal part.
    if (std::fabs(start.pitch) > 89.0) {
        error = "the pitch must be -89 to 89 degrees";
        return std::nullopt;
    }
    return start;
}

bool CameraStart::place(Canvas3D& canvas, const std::string& zoneName,
                        const std::vector<std::pair<std::int32_t, std::string>>& zoneNames,
                        std::string& error) const {
    Engine* engine = canvas.getEngine();
    Camera* camera = engine != nullptr ? engine->getCamera() : nullptr;
    const Map* map = engine != nullptr ? engine->getMap() : nullptr;
    if (camera == nullptr || map == nullptr) {
        error = "no level to place the camera in";
        return false;
    }
    const Vec position(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    // INT32_MIN stands for no zone found, in the name search as well as in the result of
    // zoneBelow.
    std::int32_t zone = INT32_MIN;
    if (!zoneName.empty()) {
        for (const auto& [id, name] : zoneNames) {
            if (name == zoneName) {
                // The search runs on after a match, so the last of several zones with the same
                // name wins.
                zone = id;
            }
        }
        if (zone == INT32_MIN) {
            error = zoneNames.empty() ? "--camera-zone needs a level source, whose zones have names"
                                      : "the level has no zone named '" + zoneName + "'";
            return false;
        }
    } else {
        zone = ReloadView::zoneBelow(*map, position);
        if (zone == INT32_MIN) {
            std::ostringstream where;
            where << x << ", " << y << ", " << z;
            error = "no zone's floor lies below " + where.str() + " (--camera-zone names the zone)";
            return false;
        }
    }
    // As the compiler writes a source's camera, in double, stored as the engine reads a level's.
    const double a = yaw * std::numbers::pi / 180.0;
    const double p = pitch * std::numbers::pi / 180.0;
    // Yaw 0 looks along (0, 0, 1) and yaw 90 along about (-1, 0, 0), the same turning sense as
    // Vec::headingAngle.
    const double hx = -PortableMath::sin(a);
    const double hz = PortableMath::cos(a);
    camera->position = position;
    camera->heading = Vec(static_cast<float>(hx), 0.0f, static_cast<float>(hz));
    // Scaling the horizontal parts by the cosine keeps the vector at unit length: pitch 30 gives a
    // y of 0.5 and a horizontal length of about 0.866.
    camera->viewDirection = pitchGiven ? Vec(static_cast<float>(hx * PortableMath::cos(p)), static_cast<float>(PortableMath::sin(p)),
                                             static_cast<float>(hz * PortableMath::cos(p)))
                                       : camera->heading;
    camera->currentZone = zone;
    return true;
}

bool CameraStart::placeFrom(const Options& options, Canvas3D& canvas,
                            const std::vector<std::pair<std::int32_t, std::string>>& zoneNames, std::ostream& err) {
    if (!options.camera) {
        return true;
    }
    std::string error;
    if (!options.camera->place(canvas, options.cameraZone, zoneNames, error)) {
        err << "quarnel: --camera: " << error << "\n";
        return false;
    }
    return true;
}

} // namespace quarnel
