/*
 * Loads one level, collects what is wrong with it and describes it as text, JSON or a drawing.
 * inspect comes first: it compiles a source description to bytes if need be, loads the level into
 * the engine's singletons while a log sink turns error lines into problems, and then checks how
 * the zones fit together. The output methods read those same singletons, so they describe what the
 * engine holds at the time of the call. The list of problems is shared by the steps and decides
 * the exit status.
 */
#include "mapinfo/LevelInspector.h"

#include "animation/Animation.h"
#include "animation/AnimationManager.h"
#include "base/Logging.h"
#include "effects/PartikelManager.h"
#include "effects/PartikelSystem.h"
#include "effects/SkyBox.h"
#include "effects/Sprite.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/EngineIO.h"
#include "io/InputFile.h"
#include "io/LevelFormat.h"
#include "io/LevelSource.h"
#include "levelfile/MapWriter.h"
#include "lighting/Material.h"
#include "lighting/MaterialManager.h"
#include "lighting/Texture.h"
#include "mapc/Compiler.h"
#include "mapinfo/FloorOverlaps.h"
#include "mapinfo/JsonWriter.h"
#include "mapinfo/PlanDrawer.h"
#include "raster/TextMapper.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace quarnel::tools {

namespace {

// "1 picture", "6 pictures".
std::string counted(long long count, const std::string& noun) {
    // Only a count of exactly 1 is singular, so an empty zone shows "0 lights".
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Tiles of one kind, counted: "121 floors", "1 portal", "2 tiles of unknown kind 7".
std::string tilesOfKind(int kind, int count) {
    switch (kind) {
    case 1:
        return counted(count, "floor");
    case 2:
        return counted(count, "wall");
    case 3:
        return counted(count, "portal");
    default:
        return counted(count, "tile") + " of unknown kind " + std::to_string(kind);
    }
}

// What an animation's built-in program does, read from the program it was given.
std::string animationName(const Animation& animation) {
    // Starts at 1 because channel 0 holds the moves, which are looked at below; a step in a later
    // channel settles the name at once.
    for (int channel = 1; channel < Animation::channelCount; ++channel) {
        if (!animation.steps[static_cast<std::size_t>(channel)].empty()) {
            return "tumbling object"; // the only program that turns its tiles
        }
    }
    const auto& moves = animation.steps[0];
    // The empty test must come first, as the second test reads the first step. Only that first
    // step decides the name.
    if (moves.empty() || !moves[0]->isMove) {
        return "unknown";
    }
    const Vec& d = moves[0]->direction;
    // Any upward part wins over a sideways one.
    if (d.y > 0.0f) {
        return "gate lifting";
    }
    const char* along =
        std::fabs(d.x) >= std::fabs(d.z) ? (d.x > 0.0f ? "+x" : "-x") : (d.z > 0.0f ? "+z" : "-z");
    return std::string("door sliding ") + along;
}

// The pattern must hold exactly three floating-point conversions, as the compiler cannot check it
// here. Text beyond 127 characters is cut.
std::string format(const char* pattern, double a, double b, double c) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

// The ids of the zones that no portal leads to, the camera's own zone apart, in zone order.
std::vector<int> unreachedZones() {
    // Targets are gathered from the whole map before any zone is judged, because a portal may lead
    // back to an earlier zone. No path is followed from the camera: two zones that lead only to
    // each other both count as reached.
    Map* map = Map::instance();
    std::set<int> reached;
    for (const auto& zone : map->zones) {
        for (const auto& tile : zone->tiles) {
            if (tile->kind == TileKind::Portal) {
                reached.insert(tile->targetZone);
            }
        }
    }
    std::vector<int> unreached;
    for (const auto& zone : map->zones) {
        if (reached.count(zone->id) == 0 && zone->id != Camera::instance()->currentZone) {
            unreached.push_back(zone->id);
        }
    }
    return unreached;
}

} // namespace

const char* LevelInspector::particleKindName(int kind) {
    switch (kind) {
    case 2:
        return "thrown spark";
    case 3:
        return "flame";
    case 4:
        return "fountain";
    case 5:
        return "smoke";
    case 6:
        return "drifting motes";
    case 7:
        return "late flip-book";
    default:
        return "unknown";
    }
}

LevelInspector::LevelInspector() = default;

LevelInspector::~LevelInspector() {
    // The sink made in inspect captures this, so it must not outlive the inspector.
    Logging::instance()->setSink({});
}

bool LevelInspector::inspect(const std::string& levelPath) {
    path = levelPath;
    canvas.reset(Canvas3D::instance());
    EngineIO* io = EngineIO::instance();
    // Runs in the middle of a load, which is why it can ask io for the section and offset being
    // read at the moment of the error.
    const Logging::Sink sink = [this, io](const LogEntry& entry) {
        if (entry.level != LogLevel::Error || Logging::isBareFailureLine(entry.line)) {
            return; // a reader's bare failure line: the load's own reason says it in words
        }
        Problem problem;
        problem.section = io->currentSection();
        // An offset given by the entry itself goes before the reader's current position; negative
        // means that the entry has none.
        problem.offset = entry.offset >= 0 ? entry.offset : io->currentOffset();
        // Without a source the message is the raw line less its first seven characters. substr
        // throws when the line is shorter than that.
        problem.message = entry.source.empty() ? entry.line.substr(7) : entry.source + ": " + entry.message;
        problems.push_back(problem);
    };
    Logging::instance()->setSink(sink);
    std::vector<std::uint8_t> compiled;
    const bool source = LevelSource::isSource(path);
    if (source) {
        // Compile errors arrive through the diagnostics, which compileSource copies into problems,
        // so the sink is off meanwhile and they are not listed twice.
        Logging::instance()->setSink({});
        // The reasons are in problems already, and there are no bytes to load.
        if (!compileSource(compiled)) {
            return false;
        }
        Logging::instance()->setSink(sink);
        // A compiled source takes the engine's own loader, just from memory, so the checks and
        // outputs below treat it like a level file.
        loaded = io->load(compiled.data(), compiled.size());
    } else {
        loaded = io->load(path.c_str());
    }
    // From here on, problems are added directly and log lines no longer count.
    Logging::instance()->setSink({});
    std::string unreadable;
    // A source was loaded from memory, so only the loader's own reason can apply. For a level file
    // the opening is tried again, because a file that cannot be read explains more than the
    // failure that followed from it. The offset -1 means no position.
    if (source) {
        if (!loaded && !io->getFailure().empty()) {
            problems.push_back({LevelFormat::headerName, -1, io->getFailure()});
        }
    } else if (!loaded && !InputFile::open(path, InputFile::MaxLevelBytes, unreadable)) {
        problems.push_back(
            {LevelFormat::headerName, -1, unreadable}); // missing, not a regular file, or too large
    } else if (!loaded && !io->getFailure().empty()) {
        problems.push_back(
            {LevelFormat::headerName, -1, io->getFailure()}); // what was wrong, in words and where
    }
    // Both tests are needed, since a load can succeed and still leave a failure text.
    if (loaded && io->getFailure().empty()) {
        checkStructure(); // a level cut short lacks what follows the cut, which the load has said once
    }
    return loaded;
}

// Fills bytes only on success. A failed compile returns false with its diagnostics already in
// problems.
bool LevelInspector::compileSource(std::vector<std::uint8_t>& bytes) {
    mapc::Diagnostics diagnostics;
    mapc::LevelCompiler compiler(diagnostics);
    LevelData level;
    const bool compiled = compiler.compileFile(path, level);
    // Copied before the result is looked at, and whatever their severity: a level that compiles
    // with a mere remark still ends up with a problem and exit status 1.
    for (const mapc::Diagnostic& diagnostic : diagnostics.entries()) {
        problems.push_back({"source", -1, mapc::Diagnostics::format(diagnostic)});
    }
    // Either sign of failure is enough; a level with reported errors is not written even when
    // compileFile returned true.
    if (!compiled || diagnostics.hasErrors()) {
        return false;
    }
    // Kept for plan, which hands the names to the drawer. For a level file the map gets no entries
    // here.
    for (const auto& [id, name] : compiler.zoneNames()) {
        zoneNames[id] = name;
    }
    bytes = MapWriter().write(level);
    return true;
}

std::string LevelInspector::plan() const {
    // The full drawing needs a loaded level; otherwise there are only the problems to show.
    return loaded ? PlanDrawer::draw(path, zoneNames, problems)
                  : PlanDrawer::drawProblemsOnly(path, problems);
}

// Looks for faults in a level that did load, such as portals into nowhere. It needs the whole map
// in place, because a portal may name a zone that comes later, and it adds its findings after
// those of the load.
void LevelInspector::checkStructure() {
    Map* map = Map::instance();
    for (const auto& zone : map->zones) {
        for (std::size_t i = 0; i < zone->tiles.size(); ++i) {
            const Tile& tile = *zone->tiles[i];
            // The raw number is kept for the message, since a tile may hold a kind outside the
            // three named ones.
            const auto kind = static_cast<std::int32_t>(tile.kind);
            // Tiles are numbered from 0 within their zone, so "zone 4 tile 0" is the first tile of
            // zone 4.
            if (tile.kind == TileKind::Portal && map->findZone(tile.targetZone) == nullptr) {
                problems.push_back({"structure", -1,
                                    "zone " + std::to_string(zone->id) + " tile " + std::to_string(i) +
                                        ": portal into zone " + std::to_string(tile.targetZone) +
                                        ", which does not exist"});
            }
            if (kind < 1 || kind > 3) {
                problems.push_back({"structure", -1,
                                    "zone " + std::to_string(zone->id) + " tile " + std::to_string(i) +
                                        ": unknown kind " + std::to_string(kind)});
            }
        }
    }
    for (int id : unreachedZones()) {
        problems.push_back({"structure", -1, "zone " + std::to_string(id) + " is reached by no portal"});
    }
    // The notice that the overlap check hit its limit comes back in the same list, so it counts as
    // a problem too.
    for (std::string& overlap : FloorOverlaps::find(*map, MaxOverlapPairs)) {
        problems.push_back({"structure", -1, std::move(overlap)});
    }
    Camera* camera = Camera::instance();
    // The camera is checked apart from the portals: unreachedZones only compares its zone number
    // and does not notice when no zone has it.
    if (map->findZone(camera->currentZone) == nullptr) {
        problems.push_back(
            {"structure", -1,
             "the camera starts in zone " + std::to_string(camera->currentZone) + ", which does not exist"});
    }
}

// 2 means that the level did not load, 1 that it loaded with at least one problem, 0 that nothing
// was found.
int LevelInspector::exitStatus() const {
    if (!loaded) {
        return 2;
    }
    return problems.empty() ? 0 : 1;
}

std::string LevelInspector::report() const {
    std::ostringstream out;
    out << "Level " << path << "\n";
    // Without a load there is no level to describe, so the text ends after the reasons, with no
    // sections or offsets.
    if (!loaded) {
        out << "cannot be loaded\n";
        for (const Problem& p : problems) {
            out << "  problem: " << p.message << "\n";
        }
        return out.str();
    }
    MaterialManager* materials = MaterialManager::instance();
    out << "Textures: " << materials->textures.size() << "\n";
    for (std::size_t i = 0; i < materials->textures.size(); ++i) {
        const Texture& t = *materials->textures[i];
        out << "  " << i << ": " << t.width << " x " << t.height << (t.isDrawable() ? "" : " (never drawn)");
        // A negative colour key means that the texture has none, so nothing is printed.
        if (t.colorKey >= 0) {
            out << " colour key " << t.colorKey;
        }
        out << "\n";
    }
    out << "Materials: " << materials->materials.size() << "\n";
    for (std::size_t i = 0; i < materials->materials.size(); ++i) {
        const Material& m = *materials->materials[i];
        out << "  " << i << ": id " << m.id << ", textures";
        // These are positions in the texture list printed above, not ids.
        for (int index : m.textureIndices) {
            out << " " << index;
        }
        out << "\n";
    }

    Map* map = Map::instance();
    // Counted ahead because the total stands in the heading, before the zones themselves.
    std::size_t tileCount = 0;
    for (const auto& zone : map->zones) {
        tileCount += zone->tiles.size();
    }
    out << "Zones: " << map->zones.size() << " with " << tileCount << " tiles\n";
    for (const auto& zone : map->zones) {
        // An ordered map, so the kinds come out in rising order whatever the order of the tiles,
        // and kinds that do not occur are left out. Two walls and a floor give "1 floor, 2 walls".
        std::map<int, int> byKind;
        for (const auto& tile : zone->tiles) {
            byKind[static_cast<int>(tile->kind)] += 1;
        }
        out << "  zone " << zone->id << (zone->skyVisible ? " (sky)" : "") << ": " << zone->tiles.size()
            << " tiles";
        for (const auto& [kind, count] : byKind) {
            out << ", " << tilesOfKind(kind, count);
        }
        out << "; " << counted(static_cast<long long>(zone->lights.size()), "light") << "; weights ambient "
            << zone->ambientWeight << ", directional " << zone->directionalWeight << ", point "
            << zone->pointWeight << "\n";
        // A second walk over the tiles, so that the portals follow the zone's summary line, one
        // line each.
        for (const auto& tile : zone->tiles) {
            if (tile->kind == TileKind::Portal) {
                out << "    portal to zone " << tile->targetZone
                    << (map->findZone(tile->targetZone) == nullptr ? " (no such zone)" : "") << "\n";
            }
        }
    }
    // Also printed for a level cut short, for which checkStructure did not run and the list of
    // problems is silent about it.
    for (int id : unreachedZones()) {
        out << "  zone " << id << " is reached by no portal\n";
    }
    Camera* camera = Camera::instance();
    out << "Camera: zone " << camera->currentZone << ", eye height " << camera->eyeHeight << ", position "
        << format("(%.2f, %.2f, %.2f)", camera->position.x, camera->position.y, camera->position.z)
        << ", heading "
        << format("(%.3f, %.3f, %.3f)", camera->heading.x, camera->heading.y, camera->heading.z) << "\n";
    out << "Sky materials:";
    for (const auto& face : SkyBox::instance()->faces) {
        // An empty place is shown as -1, so the position in the line still tells which face is
        // meant.
        out << " " << (face ? face->materialId : -1);
    }
    out << "\n";
    AnimationManager* animations = AnimationManager::instance();
    out << "Animations: " << animations->animations.size() << "\n";
    for (const auto& animation : animations->animations) {
        // The number is what the level holds; the name is worked out from the steps, so the two
        // are independent.
        out << "  kind " << animation->kind << " (" << animationName(*animation) << ")\n";
    }
    PartikelManager* particles = PartikelManager::instance();
    out << "Sprites: " << particles->sprites.size() << "\n";
    for (std::size_t i = 0; i < particles->sprites.size(); ++i) {
        out << "  " << i << ": " << particles->sprites[i]->width << " x " << particles->sprites[i]->height
            << "\n";
    }
    out << "Particle systems: " << particles->systems.size() << "\n";
    for (const auto& system : particles->systems) {
        out << "  kind " << system->kind << " (" << particleKindName(system->kind) << ") in zone "
            << system->zone << " at "
            << format("(%.2f, %.2f, %.2f)", system->position.x, system->position.y, system->position.z)
            << ", " << counted(system->particleCount, "particle") << ", "
            << counted(system->spriteCount, "picture") << "\n";
    }
    TextMapper* text = TextMapper::instance();
    out << "Font: " << text->font.width << " x " << text->font.height
        << (text->hasFont() ? "" : " (not usable)") << "\n";
    out << "Problems: " << problems.size() << "\n";
    for (const Problem& p : problems) {
        out << "  [" << p.section;
        // Problems without a position, such as those from the structure checks, show only their
        // section.
        if (p.offset >= 0) {
            out << " @ " << p.offset;
        }
        out << "] " << p.message << "\n";
    }
    return out.str();
}

// Gives the same state as report for other programs, with raw numbers where report uses words.
// Each begin call needs its matching end call, because the writer does not check the nesting.
std::string LevelInspector::json() const {
    JsonWriter j;
    j.beginObject();
    // When nothing was loaded these members are absent, not empty; a reader of the output can
    // count only on "problems".
    if (loaded) {
        MaterialManager* materials = MaterialManager::instance();
        j.beginArray("textures");
        for (const auto& t : materials->textures) {
            j.beginObject();
            j.field("width", t->width);
            j.field("height", t->height);
            j.field("colorKey", t->colorKey);
            j.field("drawable", t->isDrawable());
            j.endObject();
        }
        j.endArray();
        j.beginArray("materials");
        for (const auto& m : materials->materials) {
            j.beginObject();
            j.field("id", m->id);
            j.beginArray("textures");
            for (int index : m->textureIndices) {
                j.value(index);
            }
            j.endArray();
            j.endObject();
        }
        j.endArray();
        j.beginArray("zones");
        for (const auto& zone : Map::instance()->zones) {
            j.beginObject();
            j.field("id", zone->id);
            j.field("sky", zone->skyVisible);
            j.beginObject("weights");
            j.field("ambient", static_cast<double>(zone->ambientWeight));
            j.field("directional", static_cast<double>(zone->directionalWeight));
            j.field("point", static_cast<double>(zone->pointWeight));
            j.endObject();
            // The cast picks one overload of value; a std::size_t would convert to several of them
            // equally well and not compile.
            j.field("lights", static_cast<std::int64_t>(zone->lights.size()));
            j.beginArray("tiles");
            for (const auto& tile : zone->tiles) {
                j.beginObject();
                // Written as a number, so an unknown kind comes through unchanged. The fields
                // below are written for each tile whatever its kind, so "target" also appears on a
                // wall.
                j.field("kind", static_cast<std::int32_t>(tile->kind));
                j.field("material", tile->materialId);
                j.field("zone", tile->zoneId);
                j.field("target", tile->targetZone);
                j.field("shift", tile->shiftMode);
                j.field("animation", tile->animationId);
                j.beginArray("vertices");
                // The count comes from vertexCount, and each vertex is one array in the order x,
                // y, z, u, v, the order a source description uses.
                for (int i = 0; i < tile->vertexCount; ++i) {
                    const Vertex& v = tile->vertices[i];
                    j.numbers({v.x, v.y, v.z, v.u, v.v});
                }
                j.endArray();
                j.endObject();
            }
            j.endArray();
            j.endObject();
        }
        j.endArray();
        j.key("unreachedZones");
        j.beginArray();
        // Worked out afresh from the map, so the list is there even when checkStructure was
        // skipped.
        for (int id : unreachedZones()) {
            j.value(id);
        }
        j.endArray();
        Camera* camera = Camera::instance();
        j.beginObject("camera");
        j.field("zone", camera->currentZone);
        j.field("eyeHeight", camera->eyeHeight);
        // The first pair spells out its type because the list's type is deduced from it; the
        // braced pairs after it could not supply one. Pointers avoid copying the vectors.
        for (auto [name, vec] : {std::pair<const char*, const Vec*>{"position", &camera->position},
                                 {"heading", &camera->heading},
                                 {"viewDirection", &camera->viewDirection}}) {
            j.field(name, {vec->x, vec->y, vec->z});
        }
        j.endObject();
        // A flat list over the zones, each light carrying its zone id; the "lights" member inside
        // a zone is only the count.
        j.beginArray("lights");
        for (const auto& zone : Map::instance()->zones) {
            for (const auto& light : zone->lights) {
                j.beginObject();
                j.field("zone", zone->id);
                j.field("position", {light->position.x, light->position.y, light->position.z});
                // The stored value is a number; the comparison turns it into a JSON true or false.
                j.field("shadows", light->castsShadows != 0);
                j.field("attenuation",
                        {light->constantAttenuation, light->linearAttenuation, light->quadraticAttenuation});
                j.endObject();
            }
        }
        j.endArray();
        j.beginArray("sky");
        for (const auto& face : SkyBox::instance()->faces) {
            // As in report, -1 keeps the place of a missing face.
            j.value(face ? face->materialId : -1);
        }
        j.endArray();
        j.beginArray("animations");
        for (const auto& animation : AnimationManager::instance()->animations) {
            j.beginObject();
            j.field("kind", animation->kind);
            j.field("known", Animation::isKnownKind(animation->kind));
            j.endObject();
        }
        j.endArray();
        PartikelManager* particles = PartikelManager::instance();
        j.beginArray("sprites");
        for (const auto& sprite : particles->sprites) {
            j.beginObject();
            j.field("width", sprite->width);
            j.field("height", sprite->height);
            j.endObject();
        }
        j.endArray();
        j.beginArray("systems");
        for (const auto& system : particles->systems) {
            j.beginObject();
            j.field("zone", system->zone);
            j.field("kind", system->kind);
            j.field("position", {system->position.x, system->position.y, system->position.z});
            j.field("particles", system->particleCount);
            j.field("pictures", system->spriteCount);
            j.endObject();
        }
        j.endArray();
        TextMapper* text = TextMapper::instance();
        j.beginObject("font");
        j.field("width", text->font.width);
        j.field("height", text->font.height);
        j.field("usable", text->hasFont());
        j.endObject();
    }
    // Outside the loaded branch, so that a failed load still says why.
    j.beginArray("problems");
    for (const Problem& p : problems) {
        j.beginObject();
        j.field("section", p.section);
        // Unlike in report, a missing position is written out, as a negative number.
        j.field("offset", p.offset);
        j.field("message", p.message);
        j.endObject();
    }
    j.endArray();
    j.endObject();
    return j.text() + "\n";
}

} // namespace quarnel::tools
