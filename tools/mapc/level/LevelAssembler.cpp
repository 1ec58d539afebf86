/*
 * Fills the level and its parallel lists of source places, both held in the shared compile
 * context, from the parsed description and the zone plans. The order of the steps matters.
 * Animations are read before build(), which collects their kinds and appends those still lacking,
 * and the camera comes after it, because a camera given as [x, z] is set on the floor of a built
 * zone. Errors go to the context's diagnostics, and later steps consult them before relying on the
 * zones.
 */
#include "mapc/level/LevelAssembler.h"

#include "base/PortableMath.h"
#include "mapc/level/LevelGeometry.h"
#include "mapc/rooms/RoomBuilder.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quarnel::mapc {

LevelAssembler::LevelAssembler(CompileContext& compile) : context(compile) {}

// Looks into the raw table because the camera proper is read after the rooms are built, too late
// for the builder. Nothing is reported here: a missing, mistyped or out-of-range height just gives
// the default.
std::int32_t LevelAssembler::peekEyeHeight(const toml::table& root) {
    if (const toml::table* camera = root["camera"].as_table()) {
        // Out of range, it is reported when the camera is read.
        if (const auto* eye = (*camera)["eye_height"].as_integer();
            eye != nullptr && eye->get() >= 0 && eye->get() <= 1000000) {
            return std::int32_t(eye->get());
        }
    }
    // This default and the limits above must equal those in readCamera(), or the rooms would be
    // built for another eye height than the camera gets.
    return 64;
}

void LevelAssembler::readAnimations(TomlTable& top) {
    for (const toml::table* table : top.tables("animations")) {
        TomlTable t(*table, "animation", context.file, context.diag);
        AnimationRecord animation;
        animation.kind = t.int32("kind").value_or(0);
        // Tests for presence and not for a value, because int32() has already reported a kind of
        // the wrong type. That read also has to come first, so that missing() knows kind was asked
        // for.
        if (!t.has("kind")) {
            t.missing(t.place(), "an animation needs a kind");
        }
        if (const toml::array* reserved = t.array("reserved")) {
            if (reserved->size() != 7) {
                context.diag.error(t.placeOf("reserved"), "reserved holds 7 whole numbers");
            } else {
                for (std::size_t i = 0; i < 7; ++i) {
                    const auto* value = reserved->get(i)->as_integer();
                    if (value == nullptr) {
                        context.diag.error(context.placeOf(*reserved->get(i)),
                                           "reserved holds 7 whole numbers");
                    } else {
                        animation.reserved[i] =
                            TomlTable::int32Of(*value, context.diag, context.placeOf(*value), "reserved");
                    }
                }
            }
        }
        t.finish();
        // Added even after errors, together with its place, so that the two lists keep the same
        // length and index.
        context.level.animations.push_back(animation);
        context.places.animations.push_back(t.place());
    }
}

void LevelAssembler::build(const std::vector<ZonePlan>& zones, const std::vector<OpeningPlan>& openings,
                           std::int32_t eyeHeight) {
    // Gathers the animation numbers the description uses in its animations, raw tiles and blocks.
    // It must be complete before the RoomBuilder is constructed, which takes it as an argument.
    std::set<std::int32_t> reserved;
    for (const AnimationRecord& animation : context.level.animations) {
        reserved.insert(animation.kind);
    }
    for (const ZonePlan& zone : zones) {
        for (const TileRecord& tile : zone.rawTiles) {
            reserved.insert(tile.animationId);
        }
        for (const BlockPlan& block : zone.blocks) {
            reserved.insert(block.animation);
        }
    }
    auto textureSize = [this](std::int32_t material, int& width, int& height) {
        return LevelGeometry::textureSize(context.level, material, width, height);
    };
    RoomBuilder builder(textureSize, context.diag, eyeHeight, reserved);
    std::vector<std::int32_t> kinds;
    std::vector<std::vector<SourcePlace>> tilePlaces;
    builder.build(zones, openings, context.level.zones, kinds, tilePlaces);
    for (std::int32_t kind : kinds) {
        // Searches the list as it grows, so a kind that occurs twice in kinds is added once, and
        // an animation from the description is kept as written.
        const bool present = std::any_of(context.level.animations.begin(), context.level.animations.end(),
                                         [kind](const AnimationRecord& a) { return a.kind == kind; });
        if (!present) {
            AnimationRecord animation;
            animation.kind = kind;
            context.level.animations.push_back(animation);
            // An added animation has no line in the description, so its place has line and column
            // 0. It is still pushed, to keep places in step with the records.
            context.places.animations.push_back(
                context.places.file.empty() ? SourcePlace{} : SourcePlace{context.file, 0, 0});
        }
    }
    for (std::size_t z = 0; z < zones.size() && z < context.level.zones.size(); ++z) {
        const std::size_t count = context.level.zones[z].tiles.size();
        const std::size_t raw = zones[z].rawTiles.size();
        // Takes the raw tiles to be the last ones of their zone: with 10 tiles of which 3 are raw,
        // seven flags are false and the final three true. The count must not be below raw, as the
        // unsigned subtraction would wrap.
        std::vector<bool> rawFlags(count - raw, false);
        rawFlags.resize(count, true);
        context.places.zones.push_back(zones[z].place);
        context.places.zoneNames.push_back(zones[z].name);
        context.places.zoneShapes.push_back(
            {zones[z].isRoom, zones[z].isRoom && zones[z].open, zones[z].ceiling});
        context.places.tiles.push_back(tilePlaces[z]);
        context.places.rawTiles.push_back(rawFlags);
    }
}

void LevelAssembler::readCamera(TomlTable& top, ZoneReader& zones) {
    const toml::table* table = top.table("camera");
    if (table == nullptr) {
        context.diag.error(SourcePlace{context.file, 1, 1},
                           "the level needs a [camera] with its zone and position");
        return;
    }
    TomlTable t(*table, "the camera", context.file, context.diag);
    context.places.camera = t.place();
    CameraRecord& camera = context.level.camera;
    camera.eyeHeight = std::int32_t(t.integer("eye_height", 0, 1000000).value_or(64));
    // Read before the position, because the floor search below needs currentZone.
    zones.readZoneKey(t, camera.currentZone, "the camera needs the zone it starts in");
    // Fetched as a bare node since two lengths are valid, while reals() checks for a single one.
    const toml::node* position = t.node("position");
    const toml::array* list = position != nullptr ? position->as_array() : nullptr;
    std::vector<double> values;
    if (list != nullptr) {
        for (const toml::node& element : *list) {
            double v = 0.0;
            if (TomlTable::realOf(element, v) &&
                TomlTable::checkRange(context.diag, context.placeOf(element), "position", t.name(), v,
                                      ranges::Coordinate)) {
                values.push_back(v);
            }
        }
    }
    // Both sizes are compared because rejected elements are left out of values. A list of three
    // with one bad entry yields two values and would otherwise pass for [x, z].
    if (values.size() == 3 && list->size() == 3) {
        camera.position = {values[0], values[1], values[2]};
    } else if (values.size() == 2 && list->size() == 2) {
        // On the floor of its zone, the eye height above it.
        LevelGeometry::FloorHit hit;
        // The y axis points up, and 1e9 lies far above the 1e6 limit of Coordinate, so the search
        // starts over the floors.
        const V3 high{values[0], 1e9, values[1]};
        // After an earlier error the zones may be incomplete, so the search is skipped, and so is
        // the complaint about a missing floor. Otherwise a floor at 128 with an eye height of 64
        // puts the camera at 192.
        if (!context.diag.hasErrors() &&
            LevelGeometry::floorBelow(context.level, camera.currentZone, high, hit)) {
            camera.position = {values[0], hit.height + camera.eyeHeight, values[1]};
        } else if (!context.diag.hasErrors()) {
            context.diag.error(t.placeOf("position"), "no floor of the camera's zone lies at (" +
                                                          number(values[0]) + ", " + number(values[1]) + ")");
        }
    } else {
        context.diag.error(position != nullptr ? context.placeOf(*position) : t.place(),
                           "the camera needs position = [x, y, z], or [x, z] to stand on the floor");
    }
    // All four are read before any choice is made, so that finish() does not call the unused ones
    // unknown. Optionals without fallback keep a given 0 distinct from an absent key.
    const std::optional<double> yaw = t.real("yaw", ranges::Angle);
    const std::optional<double> pitch = t.real("pitch", ranges::Pitch);
    const std::optional<std::vector<double>> heading = t.reals("heading", 3, ranges::Direction);
    const std::optional<std::vector<double>> view = t.reals("view", 3, ranges::Direction);
    if (yaw && heading) {
        context.diag.error(t.placeOf("heading"), "give yaw or heading, not both");
    }
    if (heading) {
        camera.heading = {(*heading)[0], (*heading)[1], (*heading)[2]};
    } else {
        // Yaw in degrees: 0 looks along +z, 90 along -x, as the engine measures headings.
        const double a = yaw.value_or(0.0) * Pi / 180.0;
        camera.heading = {-PortableMath::sin(a), 0.0, PortableMath::cos(a)};
    }
    if (view) {
        camera.viewDirection = {(*view)[0], (*view)[1], (*view)[2]};
    } else {
        // Tilts the heading up for a positive pitch, using its x and z alone: yaw 0 with pitch 30
        // gives about (0, 0.5, 0.866).
        const double p = pitch.value_or(0.0) * Pi / 180.0;
        camera.viewDirection = {camera.heading.x * PortableMath::cos(p), PortableMath::sin(p), camera.heading.z * PortableMath::cos(p)};
        // With neither key given, the view is a plain copy, equal to the heading whatever the
        // rounding of the sine and cosine.
        if (!heading && !pitch) {
            camera.viewDirection = camera.heading;
        }
    }
    t.finish();
}

} // namespace quarnel::mapc
