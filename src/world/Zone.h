// A room of the world: its boundary tiles in file order, its point lights, whether the sky shows
// from it, and the shares of ambient, directional and point light that the light-map bake mixes.
#pragma once

#include "geometry/Vec.h"
#include "lighting/LightPoint.h"
#include "world/Tile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quarnel {

class DataInputStream;

class Zone {
public:
    // The map loader makes each zone before Zone::load reads its record.
    Zone();
    virtual ~Zone() = default;

    // The map loader, once per zone record: id, sky flag, tile count, tiles. Catches and logs every
    // read failure itself and keeps the fields and the tiles read completely before it.
    void load(DataInputStream& stream);
    // The portal tiles among the zone's tiles.
    std::int64_t portalCount() const;
    // Stores the weights scaled to sum 1 when their sum exceeds 0.01, else 1, 0, 0 (ambient only).
    void setLightWeights(float ambient, float directional, float point);
    // Appends a light with these values to lights.
    void addLight(const Vec& position, bool castsShadows, float constantAttenuation, float linearAttenuation,
                  float quadraticAttenuation);

    std::int32_t id = -1; // key of Map::findZone
    Vec lightDirection;   // unit direction of the directional light: (1, 1, 0.5) normalised
    std::vector<std::unique_ptr<LightPoint>> lights; // in the order the light section adds them
    std::vector<std::unique_ptr<Tile>> tiles;        // in file order, the order the traversal visits
    bool skyVisible = false;
    float ambientWeight = 1.0f;
    float directionalWeight = 0.0f;
    float pointWeight = 0.0f; // also the brightest a light-map byte may get, times 255
    bool onChain = false;     // the portal traversal's mark while the zone is on its chain; false between frames

private:
    // Whether a tile just read fits the load's caps on tiles and portals (and is then counted).
    static bool admit(const Tile& tile);
};

} // namespace quarnel
