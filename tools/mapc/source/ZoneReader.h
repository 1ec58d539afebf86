// Reads the [[zones]] of a level description into plans for RoomBuilder: footprint, floor and
// ceiling, the faces of floor, ceiling and walls, raw tiles, and the lights and particles written
// inside a zone (blocks, stairs and decals are FixtureReader's). Also resolves zones named
// elsewhere in the description.
#pragma once

#include "mapc/core/CompileContext.h"
#include "mapc/core/LevelPlan.h"
#include "mapc/core/TomlTable.h"
#include "mapc/source/FaceReader.h"
#include "mapc/source/FixtureReader.h"
#include "mapc/source/LightReader.h"
#include "mapc/source/MaterialTable.h"
#include "mapc/source/ShapeReader.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quarnel::mapc {

class ZoneReader {
public:
    ZoneReader(CompileContext& context, MaterialTable& materials, LightReader& lights);
    virtual ~ZoneReader() = default;

    // LevelCompiler, before anything refers to a zone: the names and ids of all zones.
    void readZoneNames(TomlTable& top);
    // LevelCompiler, after readZoneNames: the contents of every zone.
    void readZones();
    // A zone by name or id; gives its id.
    bool resolveZone(const toml::node& node, std::int32_t& id);
    // Lighting, particles and the camera: the zone a table names under "zone"; an error saying
    // missing when it names none.
    void readZoneKey(TomlTable& t, std::int32_t& id, const std::string& missing);
    // OpeningReader: a zone by name or id; gives its position in the zone list.
    bool resolveZoneIndex(const toml::node& node, std::size_t& index);

    const std::vector<ZonePlan>& plans() const { return zones; }
    const std::vector<ZoneExtras>& extras() const { return zoneExtras; }

private:
    TileRecord readRawTile(TomlTable& t, const ZonePlan& zone);
    // The steps of readZones, in the order they read a zone's table.
    void readHeights(TomlTable& t, ZonePlan& zone);
    void readSurfaces(TomlTable& t, ZonePlan& zone, bool reversed);
    void rejectRoomKeys(TomlTable& t, bool footprintRefused);
    void readRawTiles(TomlTable& t, ZonePlan& zone);
    void readZoneLights(TomlTable& t, const ZonePlan& zone, ZoneExtras& extra);
    void readZoneParticles(TomlTable& t, const ZonePlan& zone, ZoneExtras& extra);

    CompileContext& context;
    MaterialTable& materials;
    LightReader& lights;
    ShapeReader shapes;
    FaceReader faces;
    FixtureReader fixtures; // uses shapes and faces
    std::vector<const toml::table*> zoneTables;
    std::vector<ZonePlan> zones;
    std::vector<ZoneExtras> zoneExtras; // one per zone, in the same order
    std::map<std::string, std::size_t> zoneNames;
};

} // namespace quarnel::mapc
