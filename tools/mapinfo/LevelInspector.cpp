#include "mapinfo/LevelInspector.h"

#include "animation/Animation.h"
#include "animation/AnimationManager.h"
#include "effects/PartikelManager.h"
#include "effects/PartikelSystem.h"
#include "effects/SkyBox.h"
#include "effects/Sprite.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "io/EngineIO.h"
#include "io/LevelSource.h"
#include "io/Logging.h"
#include "lighting/Material.h"
#include "lighting/MaterialManager.h"
#include "lighting/Texture.h"
#include "mapinfo/JsonWriter.h"
#include "raster/TextMapper.h"
#include "world/Map.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace quarnel::tools {

namespace {

const char* kindName(int kind) {
    switch (kind) {
    case 1:
        return "floor";
    case 2:
        return "wall";
    case 3:
        return "portal";
    default:
        return "unknown";
    }
}

std::string format(const char* pattern, double a, double b, double c) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

// A vector as a JSON array of its three numbers.
void writeVec(JsonWriter& j, const Vec& v) {
    j.beginArray();
    j.value(static_cast<double>(v.x));
    j.value(static_cast<double>(v.y));
    j.value(static_cast<double>(v.z));
    j.endArray();
}

// The ids of the zones that no portal leads to, the camera's own zone apart, in zone order.
std::vector<int> unreachedZones() {
    Map* map = Map::instance();
    std::set<int> reached;
    for (const auto& zone : map->zones) {
        for (const auto& tile : zone->tiles) {
            if (tile->kind == 3) {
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

LevelInspector::LevelInspector() = default;

LevelInspector::~LevelInspector() {
    Logging::instance()->setSink({});
}

bool LevelInspector::inspect(const std::string& levelPath) {
    path = levelPath;
    canvas.reset(Canvas3D::instance());
    EngineIO* io = EngineIO::instance();
    Logging::instance()->setSink([this, io](const LogEntry& entry) {
        if (entry.level != LogLevel::Error) {
            return;
        }
        Problem problem;
        problem.section = io->currentSection();
        problem.offset = entry.offset >= 0 ? entry.offset : io->currentOffset();
        problem.message = entry.source.empty() ? entry.line.substr(7) : entry.source + ": " + entry.message;
        problems.push_back(problem);
    });
    loaded = io->load(path.c_str());
    Logging::instance()->setSink({});
    const std::string advice = LevelSource::advice(path);
    if (!loaded && !advice.empty()) {
        problems.push_back({"header", -1, advice});
    }
    if (loaded) {
        checkStructure();
    }
    return loaded;
}

void LevelInspector::checkStructure() {
    Map* map = Map::instance();
    for (const auto& zone : map->zones) {
        for (std::size_t i = 0; i < zone->tiles.size(); ++i) {
            const Tile& tile = *zone->tiles[i];
            if (tile.kind == 3 && map->findZone(tile.targetZone) == nullptr) {
                problems.push_back({"structure", -1,
                                    "zone " + std::to_string(zone->id) + " tile " + std::to_string(i) +
                                        ": portal into zone " + std::to_string(tile.targetZone) +
                                        ", which does not exist"});
            }
            if (tile.kind < 1 || tile.kind > 3) {
                problems.push_back({"structure", -1,
                                    "zone " + std::to_string(zone->id) + " tile " + std::to_string(i) +
                                        ": unknown kind " + std::to_string(tile.kind)});
            }
        }
    }
    for (int id : unreachedZones()) {
        problems.push_back({"structure", -1, "zone " + std::to_string(id) + " is reached by no portal"});
    }
    Camera* camera = Camera::instance();
    if (map->findZone(camera->currentZone) == nullptr) {
        problems.push_back(
            {"structure", -1,
             "the camera starts in zone " + std::to_string(camera->currentZone) + ", which does not exist"});
    }
}

int LevelInspector::exitStatus() const {
    if (!loaded) {
        return 2;
    }
    return problems.empty() ? 0 : 1;
}

std::string LevelInspector::report() const {
    std::ostringstream out;
    out << "Level " << path << "\n";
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
        if (t.colorKey >= 0) {
            out << " colour key " << t.colorKey;
        }
        out << "\n";
    }
    out << "Materials: " << materials->materials.size() << "\n";
    for (std::size_t i = 0; i < materials->materials.size(); ++i) {
        const Material& m = *materials->materials[i];
        out << "  " << i << ": id " << m.id << ", textures";
        for (int index : m.textureIndices) {
            out << " " << index;
        }
        out << "\n";
    }

    Map* map = Map::instance();
    std::size_t tileCount = 0;
    for (const auto& zone : map->zones) {
        tileCount += zone->tiles.size();
    }
    out << "Zones: " << map->zones.size() << " with " << tileCount << " tiles\n";
    for (const auto& zone : map->zones) {
        std::map<int, int> byKind;
        for (const auto& tile : zone->tiles) {
            byKind[tile->kind] += 1;
        }
        out << "  zone " << zone->id << (zone->skyVisible ? " (sky)" : "") << ": " << zone->tiles.size()
            << " tiles";
        for (const auto& [kind, count] : byKind) {
            out << ", " << count << " " << kindName(kind);
        }
        out << "; " << zone->lights.size() << " lights; weights ambient " << zone->ambientWeight
            << ", directional " << zone->directionalWeight << ", point " << zone->pointWeight << "\n";
        for (const auto& tile : zone->tiles) {
            if (tile->kind == 3) {
                out << "    portal to zone " << tile->targetZone
                    << (map->findZone(tile->targetZone) == nullptr ? " (no such zone)" : "") << "\n";
            }
        }
    }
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
        out << " " << (face ? face->materialId : -1);
    }
    out << "\n";
    AnimationManager* animations = AnimationManager::instance();
    out << "Animations: " << animations->animations.size() << "\n";
    for (const auto& animation : animations->animations) {
        out << "  kind " << animation->kind << (Animation::isKnownKind(animation->kind) ? "" : " (unknown)")
            << "\n";
    }
    PartikelManager* particles = PartikelManager::instance();
    out << "Sprites: " << particles->sprites.size() << "\n";
    for (std::size_t i = 0; i < particles->sprites.size(); ++i) {
        out << "  " << i << ": " << particles->sprites[i]->width << " x " << particles->sprites[i]->height
            << "\n";
    }
    out << "Particle systems: " << particles->systems.size() << "\n";
    for (const auto& system : particles->systems) {
        out << "  kind " << system->kind << " in zone " << system->zone << " at "
            << format("(%.2f, %.2f, %.2f)", system->position.x, system->position.y, system->position.z) << ", "
            << system->particleCount << " particles, " << system->spriteCount << " pictures\n";
    }
    TextMapper* text = TextMapper::instance();
    out << "Font: " << text->font.width << " x " << text->font.height
        << (text->hasFont() ? "" : " (not usable)") << "\n";
    out << "Problems: " << problems.size() << "\n";
    for (const Problem& p : problems) {
        out << "  [" << p.section;
        if (p.offset >= 0) {
            out << " @ " << p.offset;
        }
        out << "] " << p.message << "\n";
    }
    return out.str();
}

std::string LevelInspector::json() const {
    JsonWriter j;
    j.beginObject();
    if (loaded) {
        MaterialManager* materials = MaterialManager::instance();
        j.key("textures");
        j.beginArray();
        for (const auto& t : materials->textures) {
            j.beginObject();
            j.key("width");
            j.value(t->width);
            j.key("height");
            j.value(t->height);
            j.key("colorKey");
            j.value(t->colorKey);
            j.key("drawable");
            j.value(t->isDrawable());
            j.endObject();
        }
        j.endArray();
        j.key("materials");
        j.beginArray();
        for (const auto& m : materials->materials) {
            j.beginObject();
            j.key("id");
            j.value(m->id);
            j.key("textures");
            j.beginArray();
            for (int index : m->textureIndices) {
                j.value(index);
            }
            j.endArray();
            j.endObject();
        }
        j.endArray();
        j.key("zones");
        j.beginArray();
        for (const auto& zone : Map::instance()->zones) {
            j.beginObject();
            j.key("id");
            j.value(zone->id);
            j.key("sky");
            j.value(zone->skyVisible);
            j.key("weights");
            j.beginObject();
            j.key("ambient");
            j.value(static_cast<double>(zone->ambientWeight));
            j.key("directional");
            j.value(static_cast<double>(zone->directionalWeight));
            j.key("point");
            j.value(static_cast<double>(zone->pointWeight));
            j.endObject();
            j.key("lights");
            j.value(static_cast<std::int64_t>(zone->lights.size()));
            j.key("tiles");
            j.beginArray();
            for (const auto& tile : zone->tiles) {
                j.beginObject();
                j.key("kind");
                j.value(tile->kind);
                j.key("material");
                j.value(tile->materialId);
                j.key("zone");
                j.value(tile->zoneId);
                j.key("target");
                j.value(tile->targetZone);
                j.key("shift");
                j.value(tile->shiftMode);
                j.key("animation");
                j.value(tile->animationId);
                j.key("vertices");
                j.beginArray();
                for (int i = 0; i < tile->vertexCount; ++i) {
                    const Vertex& v = tile->vertices[i];
                    j.beginArray();
                    for (float f : {v.x, v.y, v.z, v.u, v.v}) {
                        j.value(static_cast<double>(f));
                    }
                    j.endArray();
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
        for (int id : unreachedZones()) {
            j.value(id);
        }
        j.endArray();
        Camera* camera = Camera::instance();
        j.key("camera");
        j.beginObject();
        j.key("zone");
        j.value(camera->currentZone);
        j.key("eyeHeight");
        j.value(camera->eyeHeight);
        for (auto [name, vec] : {std::pair<const char*, const Vec*>{"position", &camera->position},
                                 {"heading", &camera->heading},
                                 {"viewDirection", &camera->viewDirection}}) {
            j.key(name);
            writeVec(j, *vec);
        }
        j.endObject();
        j.key("lights");
        j.beginArray();
        for (const auto& zone : Map::instance()->zones) {
            for (const auto& light : zone->lights) {
                j.beginObject();
                j.key("zone");
                j.value(zone->id);
                j.key("position");
                writeVec(j, light->position);
                j.key("shadows");
                j.value(light->castsShadows != 0);
                j.key("attenuation");
                j.beginArray();
                j.value(static_cast<double>(light->constantAttenuation));
                j.value(static_cast<double>(light->linearAttenuation));
                j.value(static_cast<double>(light->quadraticAttenuation));
                j.endArray();
                j.endObject();
            }
        }
        j.endArray();
        j.key("sky");
        j.beginArray();
        for (const auto& face : SkyBox::instance()->faces) {
            j.value(face ? face->materialId : -1);
        }
        j.endArray();
        j.key("animations");
        j.beginArray();
        for (const auto& animation : AnimationManager::instance()->animations) {
            j.beginObject();
            j.key("kind");
            j.value(animation->kind);
            j.key("known");
            j.value(Animation::isKnownKind(animation->kind));
            j.endObject();
        }
        j.endArray();
        PartikelManager* particles = PartikelManager::instance();
        j.key("sprites");
        j.beginArray();
        for (const auto& sprite : particles->sprites) {
            j.beginObject();
            j.key("width");
            j.value(sprite->width);
            j.key("height");
            j.value(sprite->height);
            j.endObject();
        }
        j.endArray();
        j.key("systems");
        j.beginArray();
        for (const auto& system : particles->systems) {
            j.beginObject();
            j.key("zone");
            j.value(system->zone);
            j.key("kind");
            j.value(system->kind);
            j.key("position");
            writeVec(j, system->position);
            j.key("particles");
            j.value(system->particleCount);
            j.key("pictures");
            j.value(system->spriteCount);
            j.endObject();
        }
        j.endArray();
        TextMapper* text = TextMapper::instance();
        j.key("font");
        j.beginObject();
        j.key("width");
        j.value(text->font.width);
        j.key("height");
        j.value(text->font.height);
        j.key("usable");
        j.value(text->hasFont());
        j.endObject();
    }
    j.key("problems");
    j.beginArray();
    for (const Problem& p : problems) {
        j.beginObject();
        j.key("section");
        j.value(p.section);
        j.key("offset");
        j.value(p.offset);
        j.key("message");
        j.value(p.message);
        j.endObject();
    }
    j.endArray();
    j.endObject();
    return j.text() + "\n";
}

} // namespace quarnel::tools
