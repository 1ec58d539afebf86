// What a level reload carries from the engine of the old level to the engine of the new one: the
// camera's place and motion, the light switches, the brightness, the overlay and plan switches and the mouse
// sums. The reload itself is the facade's.
#pragma once

#include "engine/Canvas3D.h"
#include "geometry/Vec.h"

#include <climits>
#include <cstdint>

namespace quarnel {

class Engine;
class Map;

class ReloadView {
public:
    // The engine's view now, taken before it goes.
    static ReloadView of(const Engine& engine);
    // Gives the view to the engine of the new level after its load: the switches, brightness and
    // overlay switch always, the camera (and the mouse sums it goes on from) in the zone
    // `cameraZone` says (Canvas3D::sameZone, Canvas3D::zoneByPosition or an id) when the new level
    // has it, else in the zone its position lies in (the nearest floor below it); with neither, the
    // new level's camera stays. True when the camera was kept.
    bool giveTo(Engine& engine, std::int32_t cameraZone = Canvas3D::sameZone) const;
    // The zone whose floor lies nearest below the point, by the tiles' stored vertices; INT32_MIN
    // when no floor lies below it. Hosts place a camera given on the command line with it too.
    static std::int32_t zoneBelow(const Map& map, const Vec& point);

private:
    Vec position;
    Vec heading;
    Vec viewDirection;
    std::int32_t zone = 0;
    std::int32_t states[5] = {}; // walk, climb, strafe, turn, pitch
    std::int32_t bobCounter = 0;
    float bobOffset = 0.0f;
    std::int32_t mouseTotalX = 0;
    std::int32_t mouseTotalY = 0;
    std::uint8_t statisticsOn = 0;
    std::uint8_t planOn = 0;
    bool lightSwitches[3] = {true, true, true}; // ambient, directional, light maps
    float mapBrightness = 1.0f;
    int brightnessStep = 0;
};

} // namespace quarnel
