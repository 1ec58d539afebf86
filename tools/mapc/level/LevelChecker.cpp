/*
 * Reports what the engine could not draw, find or follow in a compiled level. LevelChecker::check
 * runs its steps in a fixed order; each reads the records of LevelData, looks up where they were
 * written by the same index in LevelPlaces, and adds errors or warnings to Diagnostics. The level
 * is left unchanged and no result is returned: the compiler asks Diagnostics afterwards, and
 * errors fail the compile while warnings do not. The steps hand nothing to each other and an error
 * does not stop the next one, so a step that indexes by a position or id from a record must test
 * it itself, even if an earlier step has reported it.
 */
#include "mapc/level/LevelChecker.h"

#include "mapc/level/LevelGeometry.h"
#include "mapc/rooms/AnimationKinds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace quarnel::mapc {
namespace {

SourcePlace pick(const std::vector<SourcePlace>& places, std::size_t i, const std::string& file) {
    return i < places.size() ? places[i] : SourcePlace{file, 0, 0};
}

// Returns the first zone with the id, so where two zones share one, only the earlier is found. The
// pointer leads into level.zones and is null when no zone has the id, which callers test before
// use.
const ZoneRecord* findZone(const LevelData& level, std::int32_t id) {
    for (const ZoneRecord& zone : level.zones) {
        if (zone.id == id) {
            return &zone;
        }
    }
    return nullptr;
}

// Compares corners as sets of positions: neither the starting corner nor the direction of the list
// matters, so the same opening written from its two sides still matches. Texture coordinates play
// no part.
bool samePolygon(const TileRecord& a, const TileRecord& b) {
    if (a.vertices.size() != b.vertices.size()) {
        return false;
    }
    for (const VertexRecord& va : a.vertices) {
        bool found = false;
        for (const VertexRecord& vb : b.vertices) {
            // Corners count as equal within a distance of 1e-6, which absorbs rounding: x = 1 and
            // x = 1.0000001 match, x = 1 and x = 1.00001 do not.
            found = found || length(LevelGeometry::position(va) - LevelGeometry::position(vb)) < 1e-6;
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

// "zone 'hall'" by the name the description gives the zone of that id; a zone that does not
// exist by the id that was written.
std::string zoneName(const LevelData& level, const LevelPlaces& places, std::int32_t id) {
    // The id is searched for, since it need not equal the zone's position; the position found then
    // picks the name. With a shared id the first zone's name is given, which checkZones relies on
    // when it reports a duplicate.
    for (std::size_t z = 0; z < level.zones.size(); ++z) {
        if (level.zones[z].id == id && z < places.zoneNames.size()) {
            return "zone '" + places.zoneNames[z] + "'";
        }
    }
    return "zone " + std::to_string(id);
}

// "material 'stone'", or by its position when the description gave it no name.
std::string materialName(const LevelPlaces& places, std::int32_t material) {
    // Negative and too large positions are allowed here because the messages about missing
    // materials use this too: -1 simply gives "material -1".
    if (material >= 0 && std::size_t(material) < places.materialNames.size()) {
        return "material '" + places.materialNames[std::size_t(material)] + "'";
    }
    return "material " + std::to_string(material);
}

std::string textureName(const LevelPlaces& places, std::size_t texture) {
    if (texture < places.textureNames.size()) {
        return "texture '" + places.textureNames[texture] + "'";
    }
    return "texture " + std::to_string(texture);
}

// The animation kinds the level holds.
std::set<std::int32_t> kindsOf(const LevelData& level) {
    // Tiles and animation links refer to an animation by its kind, not by its position in the
    // list, so this set is what both are looked up in. Two animations of one kind count once.
    std::set<std::int32_t> kinds;
    for (const AnimationRecord& animation : level.animations) {
        kinds.insert(animation.kind);
    }
    return kinds;
}

} // namespace

void LevelChecker::check(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics) {
    checkTextures(level, places, diagnostics);
    checkMaterials(level, places, diagnostics);
    checkAnimations(level, places, diagnostics);
    checkZones(level, places, diagnostics);
    checkLights(level, places, diagnostics);
    checkSky(level, places, diagnostics);
    checkParticles(level, places, diagnostics);
    checkCamera(level, places, diagnostics);
    // Either side being too small is enough: 144 x 121 already warns. It stays a warning because
    // the level can still be played without text.
    if (level.font.width < 144 || level.font.height < 122) {
        diagnostics.warning(places.font,
                            "the font is smaller than the 144 x 122 glyph atlas; no text is drawn");
    }
}

// Textures: widths the engine can draw.
void LevelChecker::checkTextures(const LevelData& level, const LevelPlaces& places,
                                 Diagnostics& diagnostics) {
    const std::string& file = places.file;
    for (std::size_t t = 0; t < level.textures.size(); ++t) {
        const std::int32_t width = level.textures[t].width;
        // Only the width is limited here, and the height is not looked at: a texture 48 wide is an
        // error, one 64 wide and 48 high passes.
        if (width != 32 && width != 64 && width != 128 && width != 256 && width != 512) {
            diagnostics.error(pick(places.textures, t, file),
                              textureName(places, t) + " is " + std::to_string(width) +
                                  " wide, not 32, 64, 128, 256 or 512; the engine cannot draw it");
        }
    }
}

void LevelChecker::checkMaterials(const LevelData& level, const LevelPlaces& places,
                                  Diagnostics& diagnostics) {
    const std::string& file = places.file;
    // Kept signed so that the range test below compares like with like and can reject a negative
    // index.
    const std::int32_t textureCount = std::int32_t(level.textures.size());
    // Materials: at least one texture, every position valid, all frames of one size.
    for (std::size_t m = 0; m < level.materials.size(); ++m) {
        const MaterialRecord& material = level.materials[m];
        const SourcePlace place = pick(places.materials, m, file);
        // An empty material gets just this message: the loop below does not run for it, so its
        // missing first frame is not read.
        if (material.textureIndices.empty()) {
            diagnostics.error(place, materialName(places, std::int32_t(m)) + " shows no texture");
        }
        for (std::int32_t index : material.textureIndices) {
            if (index < 0 || index >= textureCount) {
                diagnostics.error(place, materialName(places, std::int32_t(m)) + " names texture " +
                                             std::to_string(index) + ", which does not exist");
            } else if (level.textures[std::size_t(index)].width !=
                           level.textures[std::size_t(material.textureIndices[0])].width ||
                       level.textures[std::size_t(index)].height !=
                           level.textures[std::size_t(material.textureIndices[0])].height) {
                // One warning for each frame whose size differs from the first frame's: frames of
                // 64x64, 64x64 and 128x64 give one.
                diagnostics.warning(place, "the textures of " + materialName(places, std::int32_t(m)) +
                                               " differ in size; light maps fit only one of them");
            }
        }
    }
}

// Animations: known kinds, and the kinds they start with them present.
void LevelChecker::checkAnimations(const LevelData& level, const LevelPlaces& places,
                                   Diagnostics& diagnostics) {
    const std::string& file = places.file;
    const std::set<std::int32_t> animationKinds = kindsOf(level);
    for (std::size_t a = 0; a < level.animations.size(); ++a) {
        // Two things are used from the description: whether the kind is known, and which kinds
        // start together with it. An unknown kind is only warned about, and its links are still
        // walked.
        const AnimationKinds::Kind kind = AnimationKinds::describe(level.animations[a].kind);
        const SourcePlace place = pick(places.animations, a, file);
        if (!kind.known) {
            diagnostics.warning(place, "animation kind " + std::to_string(level.animations[a].kind) +
                                           " is not one the engine knows; it never moves");
        }
        // Looks one step ahead only. What a linked animation starts in turn is tested when the
        // outer loop comes to that animation, which has to be in the level itself.
        for (std::int32_t link : kind.links) {
            if (animationKinds.count(link) == 0) {
                diagnostics.error(place, "animation " + std::to_string(level.animations[a].kind) +
                                             " starts animation " + std::to_string(link) +
                                             " with it, which the level does not hold");
            }
        }
    }
}

// Zones: unique ids, tiles that fit their textures, portals with a way back.
void LevelChecker::checkZones(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics) {
    const std::set<std::int32_t> animationKinds = kindsOf(level);
    const std::string& file = places.file;
    std::set<std::int32_t> zoneIds;
    std::set<std::int32_t> keylessPortals; // materials already reported
    for (std::size_t z = 0; z < level.zones.size(); ++z) {
        const ZoneRecord& zone = level.zones[z];
        const SourcePlace zonePlace = pick(places.zones, z, file);
        // The insert fails when an earlier zone has taken the id, so the later zone is the one
        // reported. Its tiles are still checked.
        if (!zoneIds.insert(zone.id).second) {
            // The name is taken by position because zoneName searches by id and would give the
            // earlier zone. If 'hall' and 'cellar' both have id 3, the message reads: zone
            // 'cellar' has id 3, which zone 'hall' has already.
            const std::string self =
                z < places.zoneNames.size() ? "zone '" + places.zoneNames[z] + "'" : "a zone";
            diagnostics.error(zonePlace, self + " has id " + std::to_string(zone.id) + ", which " +
                                             zoneName(level, places, zone.id) + " has already");
        }
        for (std::size_t t = 0; t < zone.tiles.size(); ++t) {
            const TileRecord& tile = zone.tiles[t];
            // A tile without a place of its own is reported at its zone, which is closer than the
            // bare file.
            const SourcePlace place =
                z < places.tiles.size() && t < places.tiles[z].size() ? places.tiles[z][t] : zonePlace;
            // A tile without an entry counts as not raw, so it gets the stricter treatment in the
            // texture test below.
            const bool raw =
                z < places.rawTiles.size() && t < places.rawTiles[z].size() && places.rawTiles[z][t];
            const std::string what = "tile " + std::to_string(t) + " of " + zoneName(level, places, zone.id);
            if (tile.vertices.size() < 3 || tile.vertices.size() > 4) {
                diagnostics.error(place, what + " has " + std::to_string(tile.vertices.size()) +
                                             " vertices; tiles have 3 or 4");
                // The tests below work on the polygon and its texture coordinates, so a tile with
                // a wrong number of corners gets this message alone.
                continue;
            }
            // Kind 3 is the portal, the one kind the tests below treat apart. Another kind is only
            // warned about, and the tile goes on through the remaining tests.
            if (tile.kind < 1 || tile.kind > 3) {
                diagnostics.warning(place, what + " is of kind " + std::to_string(tile.kind) +
                                               ", neither floor, wall nor portal: the camera ignores it");
            }
            // -1 stands for no animation; any other value must be a kind the level holds.
            if (tile.animationId != -1 && animationKinds.count(tile.animationId) == 0) {
                diagnostics.error(place, what + " names animation " + std::to_string(tile.animationId) +
                                             ", which the level does not hold");
            }
            int width = 0, height = 0;
            // Fills in the width and height that the texel test needs. It applies to undrawn
            // portals as well, so even their material has to exist and show a texture.
            if (!LevelGeometry::textureSize(level, tile.materialId, width, height)) {
                diagnostics.error(place, what + " names " + materialName(places, tile.materialId) +
                                             ", which does not exist or shows no texture");
                // The colour key test further down indexes the material and its first texture
                // directly, so it must not be reached for a material that failed here. The search
                // for a way back is skipped for this tile too.
                continue;
            }
            // A portal with material 0 is a bare opening: it shows nothing, so its texture
            // coordinates do not matter.
            const bool drawn = !(tile.kind == 3 && tile.materialId == 0);
            if (drawn) {
                const LevelGeometry::TexelSpan span = LevelGeometry::texelSpan(tile, width, height);
                // Half a texel of slack on each side absorbs rounding: on a texture 64 wide, S may
                // run from -0.5 to 64.5, and a tile reaching 65 is reported. A span that is not
                // consistent counts as outside whatever its limits are.
                const bool inside = span.consistent && span.minS >= -0.5 && span.maxS <= width + 0.5 &&
                                    span.minT >= -0.5 && span.maxT <= height + 0.5;
                if (!inside) {
                    const std::string message = what + " runs past its " + std::to_string(width) + "x" +
                                                std::to_string(height) +
                                                " texture; its texels stretch or clamp at the edge";
                    // The same finding fails the compile for an ordinary tile but is only a
                    // warning for a raw one.
                    if (raw) {
                        diagnostics.warning(place, message);
                    } else {
                        diagnostics.error(place, message);
                    }
                }
            }
            // Each material is reported once in the whole level, at the first portal that shows
            // it, however many portals share it. Material 0 is left out because such portals are
            // not drawn.
            if (tile.kind == 3 && tile.materialId != 0 && keylessPortals.count(tile.materialId) == 0) {
                const MaterialRecord& material = level.materials[std::size_t(tile.materialId)];
                // A negative colour key means there is none. Only the material's first texture is
                // looked at, not its later frames.
                if (level.textures[std::size_t(material.textureIndices[0])].colorKey < 0) {
                    keylessPortals.insert(tile.materialId);
                    diagnostics.warning(place, (raw ? "the portal shows " : "the window shows ") +
                                                   materialName(places, tile.materialId) +
                                                   ", which has no colour key: it hides the zone behind it");
                }
            }
            // targetZone has a meaning for portals only, so it is not tested for floors and walls.
            if (tile.kind == 3) {
                const ZoneRecord* target = findZone(level, tile.targetZone);
                if (target == nullptr) {
                    diagnostics.error(place, "portal " + what + " leads into zone " +
                                                 std::to_string(tile.targetZone) + ", which does not exist");
                    continue;
                }
                // The way back must be a portal in the target zone that names this zone's id and
                // has the same corners. Each side is tested in its own zone's turn, so two portals
                // facing each other with different shapes give two errors, one for either side.
                bool matched = false;
                for (const TileRecord& other : target->tiles) {
                    matched = matched ||
                              (other.kind == 3 && other.targetZone == zone.id && samePolygon(tile, other));
                }
                if (!matched) {
                    diagnostics.error(place, "portal " + what + " into " +
                                                 zoneName(level, places, tile.targetZone) +
                                                 " has no portal of the same shape leading back");
                }
            }
        }
    }
}

void LevelChecker::checkLights(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics) {
    const std::string& file = places.file;
    // Lights: every entry names a zone; lights should lie in the zone they light.
    for (std::size_t e = 0; e < level.lightZones.size(); ++e) {
        const ZoneLightRecord& entry = level.lightZones[e];
        const SourcePlace place = pick(places.lightZones, e, file);
        if (findZone(level, entry.zoneId) == nullptr) {
            diagnostics.error(place, "light entry for zone " + std::to_string(entry.zoneId) +
                                         ", which does not exist");
            // The tests below compare against the zone and name it, so an entry without one ends
            // here.
            continue;
        }
        // A weight of zero is accepted, and an entry gets one warning however many of its weights
        // are negative.
        if (entry.ambientWeight < 0.0 || entry.directionalWeight < 0.0 || entry.pointWeight < 0.0) {
            diagnostics.warning(place, "negative light weights of " + zoneName(level, places, entry.zoneId));
        }
        for (std::size_t l = 0; l < entry.lights.size(); ++l) {
            const LightRecord& light = entry.lights[l];
            // A light without a place of its own is reported at the entry it belongs to.
            const SourcePlace lightPlace =
                e < places.lights.size() && l < places.lights[e].size() ? places.lights[e][l] : place;
            LevelGeometry::FloorHit hit;
            const V3 p{light.position.x, light.position.y, light.position.z};
            // The floor found below the light decides which zone it is in, so a light with no
            // floor below it counts as outside too. hit.zone is a position in level.zones, not an
            // id, and is read only after the search has succeeded.
            if (!LevelGeometry::floorBelow(level, -1, p, hit) || level.zones[hit.zone].id != entry.zoneId) {
                diagnostics.warning(lightPlace, "light at (" + number(p.x) + ", " + number(p.y) + ", " +
                                                    number(p.z) + ") lies outside " +
                                                    zoneName(level, places, entry.zoneId) +
                                                    ", the only zone it lights");
            }
        }
    }
}

// The sky box: six materials that exist, large enough not to clamp where the sky is seen.
void LevelChecker::checkSky(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics) {
    const std::int32_t materialCount = std::int32_t(level.materials.size());
    // Run first, so its messages about zones come before those about the sky box itself.
    checkOpenZones(level, places, diagnostics);
    bool skyShown = false;
    // Finds out whether the sky is seen at all, and reports a missing [sky] at the first zone that
    // shows it.
    for (std::size_t z = 0; z < level.zones.size(); ++z) {
        if (level.zones[z].skyVisible && !skyShown && !places.skyGiven) {
            // Without a [sky] the faces show material 0, which is meant to show nothing.
            diagnostics.error(
                pick(places.zones, z, places.file),
                zoneName(level, places, level.zones[z].id) +
                    " shows the sky (sky = true), but the level has no [sky] to draw it with: "
                    "add [sky] with texture = a six-frame texture, or materials = six materials");
        }
        // Has to follow the test above: set earlier, it would suppress the error even for the
        // first zone that shows the sky.
        skyShown = skyShown || level.zones[z].skyVisible;
    }
    bool clampingSky = !places.skyGiven; // no [sky]: said above

    // A face with a missing material is an error even if no zone shows the sky; the size matters
    // only when one does.
    for (std::size_t f = 0; f < 6; ++f) {
        int width = 0, height = 0;
        if (level.skyBoxMaterials[f] < 0 || level.skyBoxMaterials[f] >= materialCount) {
            diagnostics.error(places.sky, "sky face " + std::to_string(f) + " names " +
                                              materialName(places, level.skyBoxMaterials[f]) +
                                              ", which does not exist");
        } else if (skyShown && !clampingSky &&
                   LevelGeometry::textureSize(level, level.skyBoxMaterials[f], width, height) &&
                   (width < 512 || height < 512)) {
            // The faces are 512 units wide and the engine lays one texel per unit.
            diagnostics.warning(places.sky, "sky face " + std::to_string(f) + " shows a " +
                                                std::to_string(width) + "x" + std::to_string(height) +
                                                " texture; the faces are 512 wide, so it clamps at its edge");
            // One size warning speaks for the whole box: six faces of 256x256 are reported at face
            // 0 only.
            clampingSky = true;
        }
    }
}

// Nothing draws where a zone without the sky sees the sky: the picture there keeps what an earlier
// frame left. An open room must show the sky, and so must a zone whose portal looks into one; a
// zone farther away may see it through several portals, which is only a warning.
void LevelChecker::checkOpenZones(const LevelData& level, const LevelPlaces& places,
                                  Diagnostics& diagnostics) {
    const std::size_t count = level.zones.size();
    std::map<std::int32_t, std::size_t> byId;
    for (std::size_t z = 0; z < count; ++z) {
        // emplace keeps the first zone of a shared id, the same choice findZone makes.
        byId.emplace(level.zones[z].id, z);
    }
    // A zone without a recorded shape counts as not open.
    const auto isOpen = [&places](std::size_t z) {
        return z < places.zoneShapes.size() && places.zoneShapes[z].open;
    };
    // hops[z]: the fewest portals from zone z to an open zone (0: it is one), by a search back
    // from the open zones along the portals that lead into them.
    std::vector<std::vector<std::size_t>> into(count);
    for (std::size_t z = 0; z < count; ++z) {
        for (const TileRecord& tile : level.zones[z].tiles) {
            const auto target = byId.find(tile.targetZone);
            // Portals into unknown zones are left to checkZones, and a portal into its own zone
            // brings it no nearer to an open one.
            if (tile.kind == 3 && target != byId.end() && target->second != z) {
                // Two portals between the same zones enter z twice; the search below passes over
                // the second entry because the distance is set by then.
                into[target->second].push_back(z);
            }
        }
    }
    // Marks a zone from which no chain of portals leads to an open zone. It is the largest value
    // of the type, so it cannot be mistaken for a real distance.
    constexpr std::size_t Far = std::size_t(-1);
    std::vector<std::size_t> hops(count, Far);
    std::vector<std::size_t> queue;
    for (std::size_t z = 0; z < count; ++z) {
        if (isOpen(z)) {
            hops[z] = 0;
            queue.push_back(z);
        }
    }
    // The queue grows while it is walked, hence the index: push_back may move the elements. Zones
    // leave it in order of distance, so the first distance a zone gets is its smallest. If the
    // hall has a portal into the cellar and the cellar one into an open yard, the yard gets 0, the
    // cellar 1 and the hall 2.
    for (std::size_t next = 0; next < queue.size(); ++next) {
        for (std::size_t from : into[queue[next]]) {
            if (hops[from] == Far) {
                hops[from] = hops[queue[next]] + 1;
                queue.push_back(from);
            }
        }
    }
    for (std::size_t z = 0; z < count; ++z) {
        const ZoneRecord& zone = level.zones[z];
        // A zone that shows the sky needs nothing more, and one that cannot reach an open zone has
        // no sky to miss.
        if (zone.skyVisible || hops[z] == Far) {
            continue;
        }
        const std::string self = zoneName(level, places, zone.id);
        if (hops[z] == 0) {
            diagnostics.error(pick(places.zones, z, places.file),
                              self +
                                  " is open (no ceiling) but has no sky = true: nothing would draw the sky "
                                  "above its walls, and old frames would show there; give it sky = true");
            continue;
        }
        bool reported = false;
        // The loop runs only for zones one portal away from an open one, to find that portal and
        // put the error at its place rather than at the zone's.
        for (std::size_t t = 0; t < zone.tiles.size() && hops[z] == 1; ++t) {
            const TileRecord& tile = zone.tiles[t];
            const auto target = byId.find(tile.targetZone);
            // Only the first such portal is reported, since giving the zone its sky settles the
            // others as well.
            if (reported || tile.kind != 3 || target == byId.end() || !isOpen(target->second)) {
                continue;
            }
            const SourcePlace place = z < places.tiles.size() ? pick(places.tiles[z], t, places.file)
                                                              : SourcePlace{places.file, 0, 0};
            diagnostics.error(place,
                              self + " looks through this portal into the open " +
                                  zoneName(level, places, tile.targetZone) +
                                  " but has no sky = true: seen from it, nothing would draw the sky above " +
                                  "the open zone's walls; give " + self + " sky = true");
            reported = true;
        }
        // Whether the sky is really visible through several portals in a row depends on how they
        // line up, which is not worked out here.
        if (hops[z] > 1) {
            diagnostics.warning(pick(places.zones, z, places.file),
                                self + " may see the sky through " + std::to_string(hops[z]) +
                                    " portals but has no sky = true; where it does, nothing draws there");
        }
    }
}

// Sprites and particle systems: pixels, zones, kinds and sprite lists.
void LevelChecker::checkParticles(const LevelData& level, const LevelPlaces& places,
                                  Diagnostics& diagnostics) {
    const std::string& file = places.file;
    for (std::size_t s = 0; s < level.sprites.size(); ++s) {
        // One side of zero or less is enough to leave no pixels.
        if (level.sprites[s].width <= 0 || level.sprites[s].height <= 0) {
            diagnostics.warning(pick(places.sprites, s, file),
                                "sprite " + std::to_string(s) + " has no pixels");
        }
    }
    for (std::size_t p = 0; p < level.particleSystems.size(); ++p) {
        const ParticleSystemRecord& system = level.particleSystems[p];
        const SourcePlace place = pick(places.particleSystems, p, file);
        // Unlike a light entry, a system with a missing zone goes on, so its kind and sprites are
        // reported in the same run.
        if (findZone(level, system.zone) == nullptr) {
            diagnostics.error(place, "particle system in zone " + std::to_string(system.zone) +
                                         ", which does not exist");
        }
        if (system.kind < 2 || system.kind > 7) {
            diagnostics.warning(place, "particle kind " + std::to_string(system.kind) +
                                           " is not 2 to 7; the system has no particles");
        }
        LevelGeometry::FloorHit hit;
        const V3 at{system.position.x, system.position.y, system.position.z};
        // The zone is looked up again so that a missing one, reported above, does not bring a
        // second message about lying outside it.
        if (findZone(level, system.zone) != nullptr &&
            (!LevelGeometry::floorBelow(level, -1, at, hit) || level.zones[hit.zone].id != system.zone)) {
            diagnostics.warning(place, "particle system at (" + number(at.x) + ", " + number(at.y) + ", " +
                                           number(at.z) + ") lies outside " +
                                           zoneName(level, places, system.zone) +
                                           ", the only zone that draws it");
        }
        // Exactly 50 sprites pass, 51 are an error. The indices are still tested one by one below.
        if (system.spriteIndices.size() > 50) {
            diagnostics.error(place, "a particle system shows at most 50 sprites, not " +
                                         std::to_string(system.spriteIndices.size()));
        }
        if (system.spriteIndices.empty()) {
            diagnostics.warning(place, "particle system without sprites: nothing is drawn");
        }
        for (std::int32_t index : system.spriteIndices) {
            // The negative test comes before the cast, which would turn -1 into a huge position.
            // An index listed twice is reported twice.
            if (index < 0 || std::size_t(index) >= level.sprites.size()) {
                diagnostics.error(place, "sprite " + std::to_string(index) + " does not exist");
            }
        }
    }
}

// The tests form a chain in which each one needs the earlier ones to have passed, so the camera
// gets at most one message.
void LevelChecker::checkCamera(const LevelData& level, const LevelPlaces& places, Diagnostics& diagnostics) {
    // The camera: in its zone, and low enough over the floor for the floor search to reach it.
    const CameraRecord& camera = level.camera;
    const V3 eye{camera.position.x, camera.position.y, camera.position.z};
    const std::string where = "(" + number(eye.x) + ", " + number(eye.y) + ", " + number(eye.z) + ")";
    if (findZone(level, camera.currentZone) == nullptr) {
        diagnostics.error(places.camera,
                          "the camera's zone " + std::to_string(camera.currentZone) + " does not exist");
    } else {
        LevelGeometry::FloorHit inside;
        // As for lights, the zone is the one whose floor lies below the eye, compared by id with
        // the zone the camera names.
        if (!LevelGeometry::floorBelow(level, -1, eye, inside)) {
            diagnostics.error(places.camera, "the camera at " + where + " lies outside every zone");
        } else if (level.zones[inside.zone].id != camera.currentZone) {
            diagnostics.error(places.camera, "the camera at " + where + " stands in " +
                                                 zoneName(level, places, level.zones[inside.zone].id) +
                                                 ", not in its " +
                                                 zoneName(level, places, camera.currentZone));
        } else if (camera.eyeHeight <= 0) {
            diagnostics.error(places.camera, "eye height must be positive");
        } else {
            const std::size_t z = inside.zone;
            // The ceiling is tested only for zones recorded as a room and not open. An eye exactly
            // at the ceiling's height passes.
            if (z < places.zoneShapes.size() && places.zoneShapes[z].room && !places.zoneShapes[z].open &&
                eye.y > places.zoneShapes[z].ceiling) {
                diagnostics.error(places.camera, "the eye at height " + number(eye.y) + " (eye_height " +
                                                     std::to_string(camera.eyeHeight) +
                                                     " above the floor at " + number(inside.height) +
                                                     ") lies above the ceiling (" +
                                                     number(places.zoneShapes[z].ceiling) + ") of " +
                                                     zoneName(level, places, camera.currentZone));
                // The floor tests below would only add a second message with the same cause.
                return;
            }
            LevelGeometry::FloorHit followed;
            // Searches again, this time from the camera's own zone and with its eye height, so it
            // can fail although the search above found a floor.
            if (!LevelGeometry::floorFollowed(level, camera.currentZone, eye, camera.eyeHeight, followed)) {
                diagnostics.error(places.camera,
                                  "eye height " + std::to_string(camera.eyeHeight) +
                                      " cannot reach the floor " + number(eye.y - inside.height) +
                                      " below the camera; the camera would not follow the floor");
            } else if (std::fabs(eye.y - followed.height - camera.eyeHeight) > 0.5) {
                // More than 0.5 units between the real and the stated height means a visible jump.
                // With the floor at 0 and an eye height of 60, an eye at 60.4 passes, while one at
                // 100 is 40 off and gets the warning.
                diagnostics.warning(places.camera,
                                    "the camera is " + number(eye.y - followed.height) +
                                        " above the floor; its first step puts the eye at height " +
                                        std::to_string(camera.eyeHeight));
            }
        }
    }
}

} // namespace quarnel::mapc
