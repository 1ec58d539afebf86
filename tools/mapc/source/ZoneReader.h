// Reads the [[zones]] of a level description into plans for RoomBuilder: footprint, floor and
// ceiling, the faces of walls, blocks, stairs, decals, raw tiles, and the lights and particles
// written inside a zone. Also resolves zones named elsewhere in the description.
#pragma once

#include "mapc/core/CompileContext.h"
#include "mapc/core/LevelPlan.h"
#include "mapc/core/TomlTable.h"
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
    std::int32_t shiftOf(const toml::node& node);
    // A face: a material name or position, or a table {material, shift, flip_u, flip_v}.
    bool readFace(TomlTable& owner, const std::string& key, FacePlan& face);
    // Face options written beside a material in the same table (decals): shift, flip_u, flip_v.
    void readFaceOptions(TomlTable& t, FacePlan& face);
    static FacePlan wallFaceOf(const ZonePlan& zone);
    void readBlock(TomlTable& t, ZonePlan& zone, BlockPlan& block, bool readTop);
    void readStairs(TomlTable& t, ZonePlan& zone);
    // Reports at t a fixture of footprint that reaches outside the room's walls.
    void checkInside(TomlTable& t, const ZonePlan& zone, const std::vector<V2>& footprint,
                     const std::string& what);
    // Reports at t a fixture whose top, at height top, goes through the room's ceiling.
    void checkBelowCeiling(TomlTable& t, const ZonePlan& zone, double top, const std::string& what);
    TileRecord readRawTile(TomlTable& t, const ZonePlan& zone);
    // The steps of readZones, in the order they read a zone's table.
    void readHeights(TomlTable& t, ZonePlan& zone);
    void readSurfaces(TomlTable& t, ZonePlan& zone, bool reversed);
    void readBlocks(TomlTable& t, ZonePlan& zone);
    void readDecals(TomlTable& t, ZonePlan& zone);
    void rejectRoomKeys(TomlTable& t, bool footprintRefused);
    void readRawTiles(TomlTable& t, ZonePlan& zone);
    void readZoneLights(TomlTable& t, const ZonePlan& zone, ZoneExtras& extra);
    void readZoneParticles(TomlTable& t, const ZonePlan& zone, ZoneExtras& extra);

    CompileContext& context;
    MaterialTable& materials;
    LightReader& lights;
    ShapeReader shapes;
    std::vector<const toml::table*> zoneTables;
    std::vector<ZonePlan> zones;
    std::vector<ZoneExtras> zoneExtras; // one per zone, in the same order
    std::map<std::string, std::size_t> zoneNames;
};

} // namespace quarnel::mapc
