// The world: every zone in file order, found by id, and the user's three light switches. The map
// also reads the lights section of the level into its zones.
#pragma once

#include "base/IdIndex.h"
#include "base/SingleInstance.h"
#include "world/Zone.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quarnel {

class DataInputStream;

class Map : public SingleInstance<Map> {
public:
    // The engine destroys the map first of its managers; zones go in list order, with their tiles and lights.
    virtual ~Map();
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // Camera, portal traversal, sky pass and light section: the first zone with this id, or null.
    // Answered by the index while it covers the zone list, else by walking the list.
    Zone* findZone(std::int32_t zoneId) const;
    // The map loader, once the zones are read: indexes them by id. Zones added to the list later
    // are found by walking until the next indexZones.
    void indexZones();
    // Work done by findZone since the map was made: zone records compared by walks, plus one for
    // each lookup the index answered (for tests and benchmarks).
    std::uint64_t zoneLookupSteps() const { return lookupSteps; }
    // The frame budgets: the tiles of all zones together.
    std::int64_t tileCount() const;
    // The map loader before a new load: empties every zone's tile list and then the zone list. The
    // zones and tiles are kept alive (retired) until the map itself goes, so that no pointer to them
    // that someone still holds can dangle.
    void clearZones();
    // The map loader after the camera section: the zones' light weights and point lights.
    // Catches and logs every read failure itself; what was read before it stays.
    void loadLights(DataInputStream& stream);

    // Input handling (F2 to F4): each flips its switch.
    void toggleAmbient() { ambientOn = !ambientOn; }
    void toggleDirectional() { directionalOn = !directionalOn; }
    void toggleLightMaps() { lightMapsOn = !lightMapsOn; }

    // Input handling (F6, F7): brightness steps of 0.1 that wrap (below 0 to 1, above 1 to 0) and
    // rebuild the brightness tables. No pass reads them; the picture's brightness is the engine's
    // BrightnessFilter, which the same keys step.
    void brightnessDown();
    void brightnessUp();
    // Entry i (0 to 255) of a brightness table for the gamma exponent: trunc(pow(i * 0.003921569,
    // exponent) * 255 + 0.5), pow in double rounded to float; the brightness filter's curve too.
    static std::int32_t brightnessEntry(int i, float exponent);

    std::vector<std::unique_ptr<Zone>> zones; // in file order
    bool ambientOn = true;
    bool directionalOn = true;
    bool lightMapsOn = true;
    float brightness = 1.0f; // a gamma exponent, 0 to 1
    // Entry i is trunc(pow(i * 0.003921569, brightness) * 255 + 0.5): identical tables per colour.
    std::array<std::int32_t, 256> brightnessRed{};
    std::array<std::int32_t, 256> brightnessGreen{};
    std::array<std::int32_t, 256> brightnessBlue{};

private:
    friend class SingleInstance<Map>;
    Map();
    void buildBrightnessTables();

    IdIndex zoneIndex;                     // positions in zones by id; built by indexZones
    mutable std::uint64_t lookupSteps = 0; // statistics only
    std::vector<std::unique_ptr<Zone>> retiredZones; // emptied out by clearZones, destroyed with the map
    std::vector<std::unique_ptr<Tile>> retiredTiles;
};

} // namespace quarnel
