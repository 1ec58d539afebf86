/*
 * Turns the zone tables into ZonePlan and ZoneExtras records in two passes. The first gives each
 * zone its id and name, so that a portal or another table can name a zone that is written further
 * down; the second fills in the contents, handing shapes, faces, blocks and lights to the readers
 * it was built with. The tables, the plans and the extras are parallel lists: position z means the
 * same zone in each. Errors go to the shared diagnostics and reading goes on, so one run can
 * report several.
 */
#include "mapc/source/ZoneReader.h"

#include <algorithm>

namespace quarnel::mapc {

// Members are initialised in the order the class declares them, so shapes and faces must stay
// declared before fixtures, which is built from both.
ZoneReader::ZoneReader(CompileContext& compile, MaterialTable& materialTable, LightReader& lightReader)
    : context(compile), materials(materialTable), lights(lightReader), shapes(compile),
      faces(compile, materialTable), fixtures(compile, faces, shapes) {}

// Keeps pointers into the parsed description, which must therefore stay alive until readZones has
// run.
void ZoneReader::readZoneNames(TomlTable& top) {
    zoneTables = top.tables("zones");
    for (std::size_t z = 0; z < zoneTables.size(); ++z) {
        const toml::table& table = *zoneTables[z];
        ZonePlan plan;
        // Without an id a zone gets its position counted from 1: the third table becomes zone 3.
        plan.id = std::int32_t(z + 1);
        // An id that does not fit 32 bits is reported when the zone is read.
        if (const auto* id = table["id"].as_integer();
            id != nullptr && id->get() >= INT32_MIN && id->get() <= INT32_MAX) {
            plan.id = std::int32_t(id->get());
        }
        // The default name follows the final id, not the position: id = 7 without a name gives
        // "zone7".
        plan.name = "zone" + std::to_string(plan.id);
        if (const auto* name = table["name"].as_string()) {
            plan.name = name->get();
        }
        plan.place = context.placeOf(table);
        // emplace leaves an existing entry alone, so a repeated name goes on meaning the first
        // zone that had it. The second zone is still added below, which keeps the positions in
        // step with zoneTables.
        if (!zoneNames.emplace(plan.name, z).second) {
            context.diag.error(plan.place, "a zone named '" + plan.name + "' exists already");
        }
        zones.push_back(plan);
    }
    zoneExtras.resize(zones.size());
}

// A zone by name or id; gives its id.
bool ZoneReader::resolveZone(const toml::node& node, std::int32_t& id) {
    // A number is passed on without a look at the zone list, so true does not mean that such a
    // zone exists; resolveZoneIndex adds that check.
    if (const auto* i = node.as_integer()) {
        id = TomlTable::int32Of(*i, context.diag, context.placeOf(*i), "zone");
        return true;
    }
    if (const auto* s = node.as_string()) {
        const auto it = zoneNames.find(s->get());
        if (it != zoneNames.end()) {
            // The map holds positions, so the name leads to the plan and from there to the id.
            id = zones[it->second].id;
            return true;
        }
        context.diag.error(context.placeOf(node), "no zone named '" + s->get() + "'");
        return false;
    }
    context.diag.error(context.placeOf(node), "a zone is named by its name or its id");
    return false;
}

// The result of resolveZone can be dropped because a failed name has been reported there. When the
// key is absent or the name unknown, id keeps the value the caller gave it.
void ZoneReader::readZoneKey(TomlTable& t, std::int32_t& id, const std::string& missing) {
    if (const toml::node* zone = t.node("zone")) {
        resolveZone(*zone, id);
    } else {
        context.diag.error(t.place(), missing);
    }
}

// Goes through the id even for a name, then searches the plans for it. index is written only on
// success, and the first plan with the id is taken.
bool ZoneReader::resolveZoneIndex(const toml::node& node, std::size_t& index) {
    std::int32_t id = 0;
    if (!resolveZone(node, id)) {
        return false;
    }
    for (std::size_t z = 0; z < zones.size(); ++z) {
        if (zones[z].id == id) {
            index = z;
            return true;
        }
    }
    context.diag.error(context.placeOf(node), "no zone with id " + std::to_string(id));
    return false;
}

// Returns a tile even after an error: the caller stores it with its place, and the remaining keys
// still get read and checked.
TileRecord ZoneReader::readRawTile(TomlTable& t, const ZonePlan& zone) {
    TileRecord tile;
    tile.zoneId = zone.id;
    if (const toml::node* kind = t.node("kind")) {
        // A number is not held to the three named kinds, so a tile of kind 7 can be written by
        // hand.
        if (const auto* i = kind->as_integer()) {
            tile.kind = TomlTable::int32Of(*i, context.diag, context.placeOf(*i), "kind");
        } else if (const auto* s = kind->as_string()) {
            static const std::map<std::string, std::int32_t> kinds = {
                {"floor", 1}, {"wall", 2}, {"portal", 3}};
            const auto it = kinds.find(s->get());
            if (it != kinds.end()) {
                tile.kind = it->second;
            } else {
                context.diag.error(context.placeOf(*kind),
                                   "kind is \"floor\", \"wall\", \"portal\" or a number");
            }
        }
    } else {
        t.missing(t.place(), "a tile needs a kind");
    }
    if (const toml::node* material = t.node("material")) {
        // An integer is used as the material id itself; other values are looked up in the material
        // table.
        if (const auto* i = material->as_integer()) {
            tile.materialId = TomlTable::int32Of(*i, context.diag, context.placeOf(*i), "material");
        } else {
            materials.resolveMaterial(*material, tile.materialId);
        }
    } else {
        t.missing(t.place(), "a tile needs a material");
    }
    // A tile belongs to the zone it is written in unless it gives another zone number.
    tile.zoneId = t.int32("zone").value_or(zone.id);
    if (const toml::node* target = t.node("target")) {
        resolveZone(*target, tile.targetZone);
    }
    if (const toml::node* shift = t.node("shift")) {
        tile.shiftMode = faces.shiftOf(*shift);
    }
    tile.animationId = t.int32("animation").value_or(-1);
    if (const toml::array* vertices = t.array("vertices")) {
        for (const toml::node& element : *vertices) {
            const toml::array* five = element.as_array();
            VertexRecord v;
            // Pointers in the order the numbers are written, so that both loops below can reach
            // the fields by index.
            double* fields[5] = {&v.x, &v.y, &v.z, &v.u, &v.v};
            bool ok = five != nullptr && five->size() == 5;
            // Testing ok first stops at the first bad number and keeps a null or wrongly sized
            // array from being read.
            for (std::size_t i = 0; ok && i < 5; ++i) {
                ok = TomlTable::realOf(*five->get(i), *fields[i]);
            }
            if (!ok) {
                context.diag.error(context.placeOf(element), "every vertex is [x, y, z, u, v]");
            }
            // The range is checked only once five numbers were read, so a vertex gets either the
            // shape message or a range message. The texture coordinates u and v are held to the
            // same range as the position.
            for (std::size_t i = 0; ok && i < 5; ++i) {
                ok = TomlTable::checkRange(context.diag, context.placeOf(*five->get(i)), "vertices", t.name(),
                                           *fields[i], ranges::Coordinate);
            }
            tile.vertices.push_back(v);
        }
    } else {
        t.missing(t.place(), "a tile needs vertices = [[x, y, z, u, v], ...]");
    }
    return tile;
}

// Needs the plans and extras that readZoneNames made, and fills them in place.
void ZoneReader::readZones() {
    for (std::size_t z = 0; z < zones.size(); ++z) {
        ZonePlan& zone = zones[z];
        ZoneExtras& extra = zoneExtras[z];
        TomlTable t(*zoneTables[z], "zone '" + zone.name + "'", context.file, context.diag);
        // Name and id are stored already. They are asked for again so that t has met both keys
        // before finish, and so that an id beyond 32 bits is reported.
        t.node("name");
        t.int32("id");
        zone.sky = t.flag("sky").value_or(false);
        bool reversed = false;
        // isRoom is false both for a zone without a footprint and for one whose footprint was
        // refused; the else branch tells the two apart by the keys present.
        zone.isRoom = shapes.readFootprint(t, zone.footprint, reversed, false);
        if (zone.isRoom) {
            // The footprint must be known by now: the heights are tested at its corners and the
            // walls get one face per edge.
            readHeights(t, zone);
            readSurfaces(t, zone, reversed);
            fixtures.readBlocks(t, zone);
            fixtures.readDecals(t, zone);
        } else {
            zone.footprintRefused = t.has("box") || t.has("polygon");
            rejectRoomKeys(t, zone.footprintRefused);
        }
        // Hand-written tiles, lights and particles need no footprint, so they are read for a zone
        // of either sort.
        readRawTiles(t, zone);
        readZoneLights(t, zone, extra);
        readZoneParticles(t, zone, extra);
        // Comes last, after the steps above have asked t for their keys.
        t.finish();
    }
}

// Floor, its slope, and the ceiling above every corner.
void ZoneReader::readHeights(TomlTable& t, ZonePlan& zone) {
    const double floor = t.real("floor", ranges::Coordinate, 0.0);
    shapes.readSlope(t, ShapeReader::extentOf(zone.footprint), floor, zone.floor);
    zone.open = t.flag("open").value_or(false);
    const std::optional<double> ceiling = t.real("ceiling", ranges::Coordinate);
    // Both tests are needed: a ceiling that is present but gave no value is not called missing as
    // well.
    if (!ceiling && !t.has("ceiling")) {
        t.missing(t.place(), "zone '" + zone.name + "' needs a ceiling (the wall height when open)");
    }
    // A stand-by height lets the remaining steps go on after the error: a floor at -100 gets a
    // ceiling at 156.
    zone.ceiling = ceiling.value_or(floor + 256.0);
    for (V2 p : zone.footprint) {
        // A sloping floor can pass the ceiling at one corner only. Rising from 0 to 300 under a
        // ceiling of 256, it is refused at the high end; equal heights are refused too. One
        // message per zone is enough, hence the break.
        if (zone.floor.at(p) >= zone.ceiling) {
            context.diag.error(t.placeOf("ceiling"), "the ceiling of zone '" + zone.name +
                                                         "' lies at or below its floor at (" + number(p.x) +
                                                         ", " + number(p.z) + ")");
            break;
        }
    }
}

// Faces of floor, ceiling and walls; reversed: the footprint was written clockwise.
void ZoneReader::readSurfaces(TomlTable& t, ZonePlan& zone, bool reversed) {
    // Faces go from general to special: each one starts as a copy of the more general face before
    // its own key is read. Floor, ceiling and wall start from "material", and the single walls
    // start from "wall_material".
    FacePlan all;
    faces.read(t, "material", all);
    zone.floorFace = zone.ceilingFace = all;
    faces.read(t, "floor_material", zone.floorFace);
    faces.read(t, "ceiling_material", zone.ceilingFace);
    FacePlan wall = all;
    faces.read(t, "wall_material", wall);
    zone.wallFaces.assign(zone.footprint.size(), wall);
    if (const toml::array* list = t.array("wall_materials")) {
        const std::size_t n = zone.footprint.size();
        // A list of the wrong length is not applied in part; the walls keep the common face.
        if (list->size() != n) {
            context.diag.error(t.placeOf("wall_materials"),
                               "wall_materials needs one entry per wall (" + std::to_string(n) + ")");
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                // Edge i as written; reversing the corners renumbers the edges.
                const std::size_t edge = reversed ? (2 * n - 2 - i) % n : i;
                FacePlan face = wall;
                const toml::node& element = *list->get(i);
                face.place = context.placeOf(element);
                // A failed lookup is remembered in the face, which still takes its place in the
                // list.
                face.unresolved = !materials.resolveMaterial(element, face.material);
                zone.wallFaces[edge] = face;
            }
        }
    }
    // Read after wall_materials, so a side named here has the last word.
    if (const toml::table* walls = t.table("walls")) {
        if (!t.has("box")) {
            context.diag.error(t.placeOf("walls"), "walls = {south, east, north, west} is for boxes");
        } else {
            TomlTable w(*walls, "the walls of zone '" + zone.name + "'", context.file, context.diag);
            // The order is the edge order of a box footprint, since the index into sides is also
            // the index into wallFaces.
            const char* sides[4] = {"south", "east", "north", "west"};
            for (int i = 0; i < 4; ++i) {
                faces.read(w, sides[i], zone.wallFaces[std::size_t(i)]);
            }
            w.finish();
        }
    }
}

// A zone without footprint: the keys that only a room can have are errors, unless the footprint
// was given but refused (already reported).
void ZoneReader::rejectRoomKeys(TomlTable& t, bool footprintRefused) {
    for (const char* key :
         {"floor", "ceiling", "open", "slope", "material", "floor_material", "ceiling_material",
          "wall_material", "wall_materials", "walls", "blocks", "stairs", "decals"}) {
        if (t.has(key)) {
            // The key is asked for even when no message follows, so that t has met it before
            // finish.
            t.node(key);
            if (footprintRefused) {
                continue;
            }
            context.diag.error(t.placeOf(key), std::string("'") + key + "' needs the zone's box or polygon");
        }
    }
}

// Tiles written out by hand.
void ZoneReader::readRawTiles(TomlTable& t, ZonePlan& zone) {
    for (const toml::table* table : t.tables("tiles")) {
        TomlTable r(*table, "a tile of zone '" + zone.name + "'", context.file, context.diag);
        zone.rawTiles.push_back(readRawTile(r, zone));
        // Pushed together with the tile, so that place i belongs to raw tile i.
        zone.rawTilePlaces.push_back(r.place());
        r.finish();
    }
}

// The zone's lighting weights and its lights.
void ZoneReader::readZoneLights(TomlTable& t, const ZonePlan& zone, ZoneExtras& extra) {
    // The share that readWeights returns is passed to each light below; without a lighting table
    // it stays 0.
    double pointShare = 0.0;
    extra.lighting.zoneId = zone.id;
    if (const toml::table* lighting = t.table("lighting")) {
        TomlTable l(*lighting, "the lighting of zone '" + zone.name + "'", context.file, context.diag);
        pointShare = lights.readWeights(l, extra.lighting);
        l.finish();
        extra.hasLighting = true;
        extra.lightingPlace = context.placeOf(*lighting);
    }
    for (const toml::table* table : t.tables("lights")) {
        TomlTable l(*table, "a light of zone '" + zone.name + "'", context.file, context.diag);
        LightRecord light;
        // hasLighting is set at the end of the loop body, so three lights without a lighting table
        // give one message, at the first light.
        if (!extra.hasLighting) {
            context.diag.error(l.place(), "zone '" + zone.name +
                                              "' has lights but no lighting = {ambient, "
                                              "directional, point} to share them out");
        }
        lights.readLight(l, pointShare, light);
        l.finish();
        extra.lighting.lights.push_back(light);
        extra.lightPlaces.push_back(l.place());
        extra.hasLighting = true;
    }
}

// The zone's particle systems.
void ZoneReader::readZoneParticles(TomlTable& t, const ZonePlan& zone, ZoneExtras& extra) {
    for (const toml::table* table : t.tables("particles")) {
        TomlTable p(*table, "particles of zone '" + zone.name + "'", context.file, context.diag);
        ParticleSystemRecord system;
        // The zone comes from the surrounding table, not from a "zone" key.
        system.zone = zone.id;
        lights.readParticle(p, system);
        p.finish();
        extra.particles.push_back(system);
        extra.particlePlaces.push_back(p.place());
    }
}

} // namespace quarnel::mapc
