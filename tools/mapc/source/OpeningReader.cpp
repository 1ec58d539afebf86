/*
 * Reads each opening table into an OpeningPlan: the two zones, the point on their wall, the
 * heights, and an optional window and door. Zones are resolved through ZoneReader and materials
 * through MaterialTable, so both must have read their own tables first. Most problems clear ok
 * instead of ending the read, so that later keys are still checked in the same run and finish does
 * not list them as unknown. A plan is kept only if ok is still true at the end.
 */
#include "mapc/source/OpeningReader.h"

namespace quarnel::mapc {

OpeningReader::OpeningReader(CompileContext& compile, ZoneReader& zoneReader, MaterialTable& materialTable)
    : context(compile), zones(zoneReader), materials(materialTable) {}

void OpeningReader::readOpenings(TomlTable& top) {
    for (const toml::table* table : top.tables("openings")) {
        TomlTable t(*table, "opening", context.file, context.diag);
        OpeningPlan opening;
        opening.place = t.place();
        bool ok = true;
        const toml::array* pair = t.array("zones");
        if (pair == nullptr || pair->size() != 2) {
            t.missing(t.place(), "an opening needs zones = [first, second]");
            ok = false;
        } else {
            // The second zone is not looked up when the first one fails. Comparing the two needs
            // both indexes, hence the test of ok below.
            ok = zones.resolveZoneIndex(*pair->get(0), opening.zoneA) &&
                 zones.resolveZoneIndex(*pair->get(1), opening.zoneB);
            if (ok && opening.zoneA == opening.zoneB) {
                context.diag.error(t.placeOf("zones"), "an opening joins two different zones");
                ok = false;
            }
        }
        const std::optional<std::vector<double>> at = t.reals("at", 2, ranges::Coordinate);
        if (at) {
            opening.at = {(*at)[0], (*at)[1]};
        } else {
            context.diag.error(
                t.place(), "an opening needs at = [x, z], a point in the middle of it on the shared wall");
            ok = false;
        }
        opening.width = t.real("width", ranges::Coordinate, 0.0);
        if (const std::optional<double> bottom = t.real("bottom", ranges::Coordinate)) {
            opening.bottom = *bottom;
            // The flag tells a bottom written as 0 from one that was left out.
            opening.bottomGiven = true;
        }
        if (const std::optional<double> top = t.real("top", ranges::Coordinate)) {
            opening.top = *top;
            opening.topGiven = true;
        }
        opening.height = t.real("height", ranges::Coordinate, 0.0);
        // Either key is enough: top = 128 passes with height at 0, and height = 96 passes without
        // a top. With both absent height is 0 and the opening is refused.
        if (!opening.topGiven && opening.height <= 0.0) {
            t.missing(t.place(), "an opening needs a top or a height");
            ok = false;
        }
        // An opening whose window or door names no material is left out: that is reported, and
        // building it would only report again that its faces have no material.
        if (const toml::node* window = t.node("window")) {
            // The call stands before && ok so that it runs, and reports, even when ok is already
            // false.
            ok = materials.resolveMaterial(*window, opening.windowMaterial) && ok;
        }
        if (const toml::node* door = t.node("door")) {
            ok = readDoor(*door, opening.door) && ok;
        }
        t.finish();
        if (ok) {
            openings.push_back(opening);
        }
    }
}

bool OpeningReader::readDoor(const toml::node& node, DoorPlan& door) {
    bool ok = true;
    door.place = context.placeOf(node);
    // An unknown type is reported and leaves door.type at its initial value, without clearing ok.
    auto typeOf = [&](const std::string& name, const SourcePlace& place) {
        if (name == "sliding") {
            door.type = DoorType::Sliding;
        } else if (name == "single") {
            door.type = DoorType::Single;
        } else if (name == "gate") {
            door.type = DoorType::Gate;
        } else {
            context.diag.error(place, "a door is \"sliding\", \"single\" or \"gate\"");
        }
    };
    const toml::table* table = node.as_table();
    if (table == nullptr) {
        context.diag.error(context.placeOf(node), "door = { type = \"sliding\", material = \"...\" }");
        return false;
    }
    TomlTable t(*table, "the door", context.file, context.diag);
    // Runs before leaves and towards, which both depend on door.type. Without a type key the door
    // is sliding, and placeOf gives the table's place.
    typeOf(t.text("type").value_or("sliding"), t.placeOf("type"));
    if (const toml::node* material = t.node("material")) {
        ok = materials.resolveMaterial(*material, door.material);
    } else {
        t.missing(t.place(), "a door needs a material");
        ok = false;
    }
    if (const toml::node* leaves = t.node("leaves")) {
        if (door.type != DoorType::Gate) {
            context.diag.error(context.placeOf(*leaves), "only a gate has leaves that open with it");
        }
        // Resolved for any door type, so a bad name here refuses the opening even where leaves do
        // not belong.
        ok = materials.resolveMaterial(*leaves, door.leafMaterial) && ok;
    }
    if (const std::optional<std::string> towards = t.text("towards")) {
        // Only the sign is kept: "+x" and "+z" both give 1, "-x" and "-z" give -1. Any other text
        // gives 1 together with the error below.
        door.towards = (*towards == "-x" || *towards == "-z") ? -1.0 : 1.0;
        if (*towards != "+x" && *towards != "-x" && *towards != "+z" && *towards != "-z") {
            context.diag.error(t.placeOf("towards"), "towards is \"+x\", \"-x\", \"+z\" or \"-z\"");
        }
    } else if (door.type == DoorType::Single && !t.has("animations")) {
        // With animations present and no towards, door.towards is left untouched instead.
        door.towards = 1.0;
    }
    if (const toml::array* kinds = t.array("animations")) {
        for (const toml::node& kind : *kinds) {
            if (const auto* i = kind.as_integer()) {
                // Kinds keep their written order; an entry that is no integer is reported and
                // skipped, and the door still counts as read.
                door.kinds.push_back(TomlTable::int32Of(*i, context.diag, context.placeOf(*i), "animations"));
            } else {
                context.diag.error(context.placeOf(kind), "animations lists kind numbers");
            }
        }
    }
    t.finish();
    return ok;
}

} // namespace quarnel::mapc
