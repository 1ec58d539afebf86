/*
 * Turns the zone tables of the description into zone plans, with lighting and particles kept
 * beside them as extras. It works in two passes: readZoneNames gives every zone its name and id,
 * then readZones reads the contents, so a tile can name a target zone that is written further
 * down. The vectors zoneTables, zones and zoneExtras are parallel, and one index serves all three.
 * Within a room the heights come first, then the surfaces, then blocks and stairs, because
 * fixtures take their default bottom from the floor and their default material from the first
 * wall. Errors go to the shared diagnostics and reading carries on with a fallback or without the
 * faulty item.
 */
#include "mapc/source/ZoneReader.h"

#include <algorithm>

namespace quarnel::mapc {

ZoneReader::ZoneReader(CompileContext& compile, MaterialTable& materialTable, LightReader& lightReader)
    : context(compile), materials(materialTable), lights(lightReader), shapes(compile) {}

// Has to run before anything resolves a zone by name. It looks at the raw tables and marks nothing
// as read; readZones asks for name and id again for that purpose.
void ZoneReader::readZoneNames(TomlTable& top) {
    zoneTables = top.tables("zones");
    for (std::size_t z = 0; z < zoneTables.size(); ++z) {
        const toml::table& table = *zoneTables[z];
        ZonePlan plan;
        // Without an id a zone is numbered by its position from 1, and without a name it is named
        // after its id: the second table, if it gives neither, becomes id 2 and "zone2".
        plan.id = std::int32_t(z + 1);
        // An id that does not fit 32 bits is reported when the zone is read.
        if (const auto* id = table["id"].as_integer();
            id != nullptr && id->get() >= INT32_MIN && id->get() <= INT32_MAX) {
            plan.id = std::int32_t(id->get());
        }
        plan.name = "zone" + std::to_string(plan.id);
        if (const auto* name = table["name"].as_string()) {
            plan.name = name->get();
        }
        plan.place = context.placeOf(table);
        // emplace keeps the first owner of a name. The duplicate is reported but still added to
        // zones, which keeps the indexes in step with zoneTables.
        if (!zoneNames.emplace(plan.name, z).second) {
            context.diag.error(plan.place, "a zone named '" + plan.name + "' exists already");
        }
        zones.push_back(plan);
    }
    zoneExtras.resize(zones.size());
}

// A zone by name or id; gives its id.
bool ZoneReader::resolveZone(const toml::node& node, std::int32_t& id) {
    if (const auto* i = node.as_integer()) {
        id = TomlTable::int32Of(*i, context.diag, context.placeOf(*i), "zone");
        return true;
    }
    if (const auto* s = node.as_string()) {
        const auto it = zoneNames.find(s->get());
        if (it != zoneNames.end()) {
            id = zones[it->second].id;
            return true;
        }
        context.diag.error(context.placeOf(node), "no zone named '" + s->get() + "'");
        return false;
    }
    context.diag.error(context.placeOf(node), "a zone is named by its name or its id");
    return false;
}

// Leaves id as the caller set it when the key is missing or the name is unknown, so the caller's
// initial value is the fallback.
void ZoneReader::readZoneKey(TomlTable& t, std::int32_t& id, const std::string& missing) {
    if (const toml::node* zone = t.node("zone")) {
        resolveZone(*zone, id);
    } else {
        context.diag.error(t.place(), missing);
    }
}

// Goes from name to id and back to a position, because ids may be chosen freely and need not
// follow the order of the zones. If two zones share an id, the first one is found.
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

// Names map to the modes 0 to 3, while a number passes through as written if it fits 32 bits.
// Anything else is reported and read as 0, the same as "none".
std::int32_t ZoneReader::shiftOf(const toml::node& node) {
    if (const auto* i = node.as_integer()) {
        return TomlTable::int32Of(*i, context.diag, context.placeOf(*i), "shift");
    }
    if (const auto* s = node.as_string()) {
        static const std::map<std::string, std::int32_t> modes = {
            {"none", 0}, {"left", 1}, {"right", 2}, {"up", 3}};
        const auto it = modes.find(s->get());
        if (it != modes.end()) {
            return it->second;
        }
    }
    context.diag.error(context.placeOf(node),
                       "shift is \"none\", \"left\", \"right\", \"up\" or a mode number");
    return 0;
}

// A face: a material name or position, or a table {material, shift, flip_u, flip_v}.
bool ZoneReader::readFace(TomlTable& owner, const std::string& key, FacePlan& face) {
    const toml::node* node = owner.node(key);
    if (node == nullptr) {
        return false;
    }
    face.place = context.placeOf(*node);
    if (const toml::table* table = node->as_table()) {
        // The nested table gets its own reader, so a misspelt key inside it is reported by the
        // finish() below and not by that of the owner.
        TomlTable t(*table, "'" + key + "' of " + owner.name(), context.file, context.diag);
        if (const toml::node* material = t.node("material")) {
            face.unresolved = !materials.resolveMaterial(*material, face.material);
        } else {
            context.diag.error(t.place(), "'" + key + "' needs a material");
            face.unresolved = true;
        }
        if (const toml::node* shift = t.node("shift")) {
            face.shift = shiftOf(*shift);
        }
        face.flipU = t.flag("flip_u").value_or(false);
        face.flipV = t.flag("flip_v").value_or(false);
        t.finish();
    } else {
        face.unresolved = !materials.resolveMaterial(*node, face.material);
    }
    return true;
}

// Face options written beside a material in the same table (decals): shift, flip_u, flip_v.
void ZoneReader::readFaceOptions(TomlTable& t, FacePlan& face) {
    if (const toml::node* shift = t.node("shift")) {
        face.shift = shiftOf(*shift);
    }
    // The fallback is the value already in face, so a flip set inside material = {...} survives
    // unless the key beside it says otherwise.
    face.flipU = t.flag("flip_u").value_or(face.flipU);
    face.flipV = t.flag("flip_v").value_or(face.flipV);
}

// What a block or stairs are made of unless they say: the room's first wall's material.
FacePlan ZoneReader::wallFaceOf(const ZonePlan& zone) {
    FacePlan face;
    if (!zone.wallFaces.empty()) {
        face.material = zone.wallFaces[0].material;
        face.unresolved = zone.wallFaces[0].unresolved;
    }
    return face;
}

void ZoneReader::readBlock(TomlTable& t, ZonePlan& zone, BlockPlan& block, bool readTop) {
    bool reversed = false;
    // has() only asks and does not mark the keys; reading them is left to readFootprint.
    if (!t.has("box") && !t.has("polygon") && !t.has("center")) {
        context.diag.error(t.place(), "a block needs box, polygon or center with radius");
        return;
    }
    if (!shapes.readFootprint(t, block.footprint, reversed, true)) {
        return;
    }
    block.place = t.place();
    // The lowest floor height under the corners is the default bottom. On a slope with corners at
    // 0 and 16 the block starts at 0, so it does not hang above the lower side.
    double lowestFloor = 1e300;
    for (V2 p : block.footprint) {
        lowestFloor = std::min(lowestFloor, zone.floor.at(p));
    }
    const std::optional<double> bottom = t.real("bottom", ranges::Coordinate);
    block.bottomOnFloor = !bottom;
    block.bottom = bottom.value_or(lowestFloor);
    if (readTop) {
        const std::optional<double> top = t.real("top", ranges::Coordinate);
        const std::optional<double> height = t.real("height", ranges::Coordinate);
        // After this report reading goes on with top, since value_or below looks at height only
        // when top is absent.
        if (top && height) {
            context.diag.error(t.placeOf("height"), "give top or height, not both");
        }
        // With neither key the block reaches to the ceiling. The number worked out below is then
        // just its bottom, which is why the ceiling check further down is skipped for such a
        // block.
        block.topAtCeiling = !top && !height;
        const double topValue = top.value_or(block.bottom + height.value_or(0.0));
        shapes.readSlope(t, ShapeReader::extentOf(block.footprint), topValue, block.top);
    }
    // Defaults run from general to special: the first wall, then material, then the key of the
    // single face. Each readFace changes its face only if the key is there.
    FacePlan all = wallFaceOf(zone);
    readFace(t, "material", all);
    block.topFace = block.sideFace = block.bottomFace = all;
    readFace(t, "top_material", block.topFace);
    readFace(t, "side_material", block.sideFace);
    readFace(t, "bottom_material", block.bottomFace);
    block.animation = t.int32("animation").value_or(-1);
    // An animation other than -1 skips both checks, which are meant for a block that stands still.
    // For the others the highest corner is compared, since the top may slope.
    if (block.animation == -1) {
        checkInside(t, zone, block.footprint, "the block");
        if (!block.topAtCeiling) {
            double highest = -1e300;
            for (V2 p : block.footprint) {
                highest = std::max(highest, block.top.at(p));
            }
            checkBelowCeiling(t, zone, highest, "the block");
        }
    }
}

// A fixture in a room with a ceiling must stay below it.
void ZoneReader::checkBelowCeiling(TomlTable& t, const ZonePlan& zone, double top, const std::string& what) {
    // An open room has no ceiling to hit, so it is left out. The slack of 1e-6 lets a top that
    // equals the ceiling pass despite rounding: 256 under a ceiling of 256 is fine, 256.5 is
    // reported.
    if (zone.isRoom && !zone.open && top > zone.ceiling + 1e-6) {
        context.diag.error(t.place(), what + " rise" + (what == "the stairs" ? "" : "s") + " to " +
                                          number(top) + ", through the ceiling (" + number(zone.ceiling) +
                                          ") of zone '" + zone.name + "'");
    }
}

// A fixture standing still must lie within its room's walls (on a wall still counts as inside).
void ZoneReader::checkInside(TomlTable& t, const ZonePlan& zone, const std::vector<V2>& footprint,
                             const std::string& what) {
    if (!zone.isRoom) {
        return;
    }
    for (V2 p : footprint) {
        bool inside = true;
        for (std::size_t i = 0; i < zone.footprint.size(); ++i) {
            const V2 a = zone.footprint[i];
            const V2 b = zone.footprint[(i + 1) % zone.footprint.size()];
            // The cross product divided by the edge length is the signed distance of the corner
            // from the wall line, so the slack is 1e-6 in map units whatever the length of the
            // wall. A corner has to pass for every edge, which is the test for a convex outline.
            inside = inside && cross(b - a, p - a) / length(b - a) >= -1e-6;
        }
        if (!inside) {
            context.diag.error(t.place(), what + " reach" + (what == "the stairs" ? "" : "es") +
                                              " outside zone '" + zone.name + "' at (" + number(p.x) + ", " +
                                              number(p.z) + ")");
            // One corner outside is enough; stopping here gives one message per fixture.
            return;
        }
    }
}

// Builds each step as a block of its own that goes from the common bottom up to the height of that
// step, so later code sees only blocks. All keys are read before the check that may return, so
// that finish() does not also call them unknown.
void ZoneReader::readStairs(TomlTable& t, ZonePlan& zone) {
    const std::optional<std::vector<double>> box = t.reals("box", 4, ranges::Coordinate);
    const std::string towards = t.text("towards").value_or("");
    const std::int32_t steps = t.int32("steps").value_or(0);
    const std::optional<double> rise = t.real("rise", ranges::Coordinate);
    const std::optional<double> bottomGiven = t.real("bottom", ranges::Coordinate);
    FacePlan all = wallFaceOf(zone);
    readFace(t, "material", all);
    FacePlan top = all, side = all;
    readFace(t, "top_material", top);
    readFace(t, "side_material", side);
    // The limits on steps also keep the division by steps below from meeting zero.
    if (!box || steps < 1 || steps > 64 || !rise ||
        (towards != "+x" && towards != "-x" && towards != "+z" && towards != "-z")) {
        context.diag.error(t.place(),
                           "stairs need box = [x0, z0, x1, z1], towards = \"+x\" (\"-x\", \"+z\", \"-z\"), "
                           "steps = 1 to 64 and the total rise");
        return;
    }
    // The corners of the box may be given in either order; sorting them makes x0 and z0 the low
    // ends that the slices rely on.
    const double x0 = std::min((*box)[0], (*box)[2]), x1 = std::max((*box)[0], (*box)[2]);
    const double z0 = std::min((*box)[1], (*box)[3]), z1 = std::max((*box)[1], (*box)[3]);
    double lowest = 1e300;
    for (V2 p : {V2{x0, z0}, V2{x1, z0}, V2{x1, z1}, V2{x0, z1}}) {
        lowest = std::min(lowest, zone.floor.at(p));
    }
    checkInside(t, zone, {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}, "the stairs");
    const double bottom = bottomGiven.value_or(lowest);
    checkBelowCeiling(t, zone, bottom + *rise, "the stairs");
    for (int k = 0; k < steps; ++k) {
        // Step k covers the k-th slice of the box, counted from the low end.
        double a0 = double(k) / steps, a1 = double(k + 1) / steps;
        // With x from 0 to 64, four steps and towards "+x", step 1 gets a0 = 0.25 and a1 = 0.5 and
        // covers 16 to 32. Towards "-x" it is counted from the other end and covers 32 to 48.
        double sx0 = x0, sx1 = x1, sz0 = z0, sz1 = z1;
        if (towards == "+x") {
            sx0 = x0 + (x1 - x0) * a0, sx1 = x0 + (x1 - x0) * a1;
        } else if (towards == "-x") {
            sx1 = x1 - (x1 - x0) * a0, sx0 = x1 - (x1 - x0) * a1;
        } else if (towards == "+z") {
            sz0 = z0 + (z1 - z0) * a0, sz1 = z0 + (z1 - z0) * a1;
        } else {
            sz1 = z1 - (z1 - z0) * a0, sz0 = z1 - (z1 - z0) * a1;
        }
        BlockPlan block;
        block.footprint = {{sx0, sz0}, {sx1, sz0}, {sx1, sz1}, {sx0, sz1}};
        block.bottom = bottom;
        block.bottomOnFloor = !bottomGiven;
        // The top is flat and k + 1 makes the last step reach the full rise: with a rise of 32 in
        // four steps from 0 the tops are 8, 16, 24 and 32.
        block.top = HeightField{bottom + *rise * (k + 1) / steps, 0.0, 0.0};
        block.topFace = top;
        block.sideFace = side;
        block.bottomFace = side;
        block.place = t.place();
        zone.blocks.push_back(block);
    }
}

TileRecord ZoneReader::readRawTile(TomlTable& t, const ZonePlan& zone) {
    TileRecord tile;
    tile.zoneId = zone.id;
    if (const toml::node* kind = t.node("kind")) {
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
        context.diag.error(t.place(), "a tile needs a kind");
    }
    if (const toml::node* material = t.node("material")) {
        // A number is stored as the material id as it stands. Only other nodes, such as names, go
        // through resolveMaterial.
        if (const auto* i = material->as_integer()) {
            tile.materialId = TomlTable::int32Of(*i, context.diag, context.placeOf(*i), "material");
        } else {
            materials.resolveMaterial(*material, tile.materialId);
        }
    } else {
        context.diag.error(t.place(), "a tile needs a material");
    }
    // A tile belongs to the zone it is written in unless its own zone key gives another id.
    tile.zoneId = t.int32("zone").value_or(zone.id);
    if (const toml::node* target = t.node("target")) {
        resolveZone(*target, tile.targetZone);
    }
    if (const toml::node* shift = t.node("shift")) {
        tile.shiftMode = shiftOf(*shift);
    }
    tile.animationId = t.int32("animation").value_or(-1);
    if (const toml::array* vertices = t.array("vertices")) {
        for (const toml::node& element : *vertices) {
            const toml::array* five = element.as_array();
            VertexRecord v;
            double* fields[5] = {&v.x, &v.y, &v.z, &v.u, &v.v};
            bool ok = five != nullptr && five->size() == 5;
            // ok is tested before five is used, so an entry that is no list or has the wrong
            // length is never indexed.
            for (std::size_t i = 0; ok && i < 5; ++i) {
                ok = TomlTable::realOf(*five->get(i), *fields[i]);
            }
            if (!ok) {
                context.diag.error(context.placeOf(element), "every vertex is [x, y, z, u, v]");
            }
            // The range is checked only after all five fields were read, and each error is placed
            // at its own number. A bad vertex is still added, which keeps the vertex count as
            // written.
            for (std::size_t i = 0; ok && i < 5; ++i) {
                ok = TomlTable::checkRange(context.diag, context.placeOf(*five->get(i)), "vertices", t.name(),
                                           *fields[i], ranges::Coordinate);
            }
            tile.vertices.push_back(v);
        }
    } else {
        context.diag.error(t.place(), "a tile needs vertices = [[x, y, z, u, v], ...]");
    }
    return tile;
}

void ZoneReader::readZones() {
    for (std::size_t z = 0; z < zones.size(); ++z) {
        ZonePlan& zone = zones[z];
        ZoneExtras& extra = zoneExtras[z];
        TomlTable t(*zoneTables[z], "zone '" + zone.name + "'", context.file, context.diag);
        // Both keys were used by readZoneNames already. They are asked for again to mark them as
        // read, and int32 also reports an id of the wrong type or size.
        t.node("name");
        t.int32("id");
        zone.sky = t.flag("sky").value_or(false);
        bool reversed = false;
        // The footprint decides what the zone is: with one it is a room and may hold surfaces and
        // fixtures, without one it can still carry raw tiles, lights and particles.
        zone.isRoom = shapes.readFootprint(t, zone.footprint, reversed, false);
        if (zone.isRoom) {
            readHeights(t, zone);
            readSurfaces(t, zone, reversed);
            readBlocks(t, zone);
            readDecals(t, zone);
        } else {
            rejectRoomKeys(t, t.has("box") || t.has("polygon"));
        }
        readRawTiles(t, zone);
        readZoneLights(t, zone, extra);
        readZoneParticles(t, zone, extra);
        t.finish();
    }
}

// Floor, its slope, and the ceiling above every corner.
void ZoneReader::readHeights(TomlTable& t, ZonePlan& zone) {
    const double floor = t.real("floor", ranges::Coordinate, 0.0);
    shapes.readSlope(t, ShapeReader::extentOf(zone.footprint), floor, zone.floor);
    zone.open = t.flag("open").value_or(false);
    const std::optional<double> ceiling = t.real("ceiling", ranges::Coordinate);
    // real() gives nothing for a bad ceiling as well as for a missing one. has() tells them apart,
    // so a bad value is not reported twice.
    if (!ceiling && !t.has("ceiling")) {
        context.diag.error(t.place(), "zone '" + zone.name + "' needs a ceiling (the wall height when open)");
    }
    zone.ceiling = ceiling.value_or(floor + 256.0);
    // Every corner is tested because a sloping floor may meet the ceiling at only one of them; the
    // first such corner ends the loop.
    for (V2 p : zone.footprint) {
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
    FacePlan all;
    readFace(t, "material", all);
    zone.floorFace = zone.ceilingFace = all;
    readFace(t, "floor_material", zone.floorFace);
    readFace(t, "ceiling_material", zone.ceilingFace);
    FacePlan wall = all;
    readFace(t, "wall_material", wall);
    zone.wallFaces.assign(zone.footprint.size(), wall);
    if (const toml::array* list = t.array("wall_materials")) {
        const std::size_t n = zone.footprint.size();
        // With the wrong number of entries none is used, and all the walls keep the common face.
        if (list->size() != n) {
            context.diag.error(t.placeOf("wall_materials"),
                               "wall_materials needs one entry per wall (" + std::to_string(n) + ")");
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                // Edge i as written; reversing the corners renumbers the edges.
                const std::size_t edge = reversed ? (2 * n - 2 - i) % n : i;
                // Starts from the common wall face, so an entry changes the material but keeps the
                // shift and flips given by wall_material.
                FacePlan face = wall;
                const toml::node& element = *list->get(i);
                face.place = context.placeOf(element);
                face.unresolved = !materials.resolveMaterial(element, face.material);
                zone.wallFaces[edge] = face;
            }
        }
    }
    if (const toml::table* walls = t.table("walls")) {
        if (!t.has("box")) {
            context.diag.error(t.placeOf("walls"), "walls = {south, east, north, west} is for boxes");
        } else {
            TomlTable w(*walls, "the walls of zone '" + zone.name + "'", context.file, context.diag);
            // The order of the names has to match the order of the edges of a box footprint, since
            // the index goes straight into wallFaces.
            const char* sides[4] = {"south", "east", "north", "west"};
            for (int i = 0; i < 4; ++i) {
                readFace(w, sides[i], zone.wallFaces[std::size_t(i)]);
            }
            w.finish();
        }
    }
}

// Blocks and stairs standing in the room.
void ZoneReader::readBlocks(TomlTable& t, ZonePlan& zone) {
    for (const toml::table* table : t.tables("blocks")) {
        TomlTable b(*table, "a block of zone '" + zone.name + "'", context.file, context.diag);
        BlockPlan block;
        readBlock(b, zone, block, true);
        b.finish();
        // readBlock returns early on a block without a usable outline; such a block has been
        // reported and is left out here.
        if (!block.footprint.empty()) {
            zone.blocks.push_back(block);
        }
    }
    for (const toml::table* table : t.tables("stairs")) {
        TomlTable s(*table, "stairs of zone '" + zone.name + "'", context.file, context.diag);
        readStairs(s, zone);
        s.finish();
    }
}

// Decals on the walls.
void ZoneReader::readDecals(TomlTable& t, ZonePlan& zone) {
    for (const toml::table* table : t.tables("decals")) {
        TomlTable d(*table, "a decal of zone '" + zone.name + "'", context.file, context.diag);
        DecalPlan decal;
        decal.place = d.place();
        const std::optional<std::vector<double>> at = d.reals("at", 2, ranges::Coordinate);
        decal.width = d.real("width", ranges::Coordinate, 0.0);
        decal.bottom = d.real("bottom", ranges::Coordinate, 0.0);
        const std::optional<double> top = d.real("top", ranges::Coordinate);
        const std::optional<double> height = d.real("height", ranges::Coordinate);
        // The top wins if both are given; otherwise a bottom of 32 and a height of 64 give 96.
        decal.top = top.value_or(decal.bottom + height.value_or(0.0));
        if (!readFace(d, "material", decal.face)) {
            context.diag.error(d.place(), "a decal needs a material");
        }
        // Comes after readFace so that options beside the material override those written inside
        // its table.
        readFaceOptions(d, decal.face);
        // Only a missing position or a width that is not positive drops the decal. One without a
        // material is reported but kept.
        if (!at || decal.width <= 0.0) {
            context.diag.error(d.place(), "a decal needs at = [x, z] on a wall and a positive width");
        } else {
            decal.at = {(*at)[0], (*at)[1]};
            zone.decals.push_back(decal);
        }
        d.finish();
    }
}

// A zone without footprint: the keys that only a room can have are errors, unless the footprint
// was given but refused (already reported).
void ZoneReader::rejectRoomKeys(TomlTable& t, bool footprintRefused) {
    for (const char* key :
         {"floor", "ceiling", "open", "slope", "material", "floor_material", "ceiling_material",
          "wall_material", "wall_materials", "walls", "blocks", "stairs", "decals"}) {
        if (t.has(key)) {
            // Marks the key as read, so that finish() does not report it again as unknown.
            t.node(key);
            // When a box or polygon was given but refused, the keys are in order and a message for
            // each would only repeat the consequence of that one error.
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
        // rawTiles and rawTilePlaces grow together, so the same index finds a tile and the place
        // to name in a message.
        zone.rawTiles.push_back(readRawTile(r, zone));
        zone.rawTilePlaces.push_back(r.place());
        r.finish();
    }
}

// The zone's lighting weights and its lights.
void ZoneReader::readZoneLights(TomlTable& t, const ZonePlan& zone, ZoneExtras& extra) {
    double pointShare = 0.0;
    extra.lighting.zoneId = zone.id;
    if (const toml::table* lighting = t.table("lighting")) {
        TomlTable l(*lighting, "the lighting of zone '" + zone.name + "'", context.file, context.diag);
        // The weights have to be read before the lights, because each light is read with the point
        // share they give; without a lighting table that share is 0.
        pointShare = lights.readWeights(l, extra.lighting);
        l.finish();
        extra.hasLighting = true;
        extra.lightingPlace = context.placeOf(*lighting);
    }
    for (const toml::table* table : t.tables("lights")) {
        TomlTable l(*table, "a light of zone '" + zone.name + "'", context.file, context.diag);
        LightRecord light;
        if (!extra.hasLighting) {
            context.diag.error(l.place(), "zone '" + zone.name +
                                              "' has lights but no lighting = {ambient, "
                                              "directional, point} to share them out");
        }
        lights.readLight(l, pointShare, light);
        l.finish();
        extra.lighting.lights.push_back(light);
        extra.lightPlaces.push_back(l.place());
        // Set after the first light too, so a zone with lights but no lighting table gets the
        // error above once and not for every light.
        extra.hasLighting = true;
    }
}

// The zone's particle systems.
void ZoneReader::readZoneParticles(TomlTable& t, const ZonePlan& zone, ZoneExtras& extra) {
    for (const toml::table* table : t.tables("particles")) {
        TomlTable p(*table, "particles of zone '" + zone.name + "'", context.file, context.diag);
        ParticleSystemRecord system;
        // The system takes the id of the zone it is written in before its own keys are read. As
        // with the lights, records and places are stored in parallel.
        system.zone = zone.id;
        lights.readParticle(p, system);
        p.finish();
        extra.particles.push_back(system);
        extra.particlePlaces.push_back(p.place());
    }
}

} // namespace quarnel::mapc
