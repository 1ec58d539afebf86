#include "mapc/level/LevelCompiler.h"

#include "mapc/rooms/AnimationKinds.h"
#include "mapc/pictures/FontRasteriser.h"
#include "mapc/pictures/GeneratorParams.h"
#include "mapc/level/LevelChecker.h"
#include "mapc/source/LevelPlan.h"
#include "mapc/pictures/PngFile.h"
#include "mapc/pictures/Quantiser.h"
#include "mapc/rooms/RoomBuilder.h"
#include "mapc/pictures/SpriteGenerators.h"
#include "mapc/pictures/TextureGenerators.h"
#include "mapc/source/TomlTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace quarnel::mapc {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int MaxFrames = 64;

// Keys of texture and sprite tables that are not handed to the generator.
const std::set<std::string>& pictureKeys() {
    static const std::set<std::string> keys = {"name",   "file", "generator", "size",
                                               "frames", "seed", "color_key"};
    return keys;
}

// Counter-clockwise (x to the right, z up the page) and convex, or a reason why not.
bool normaliseFootprint(std::vector<V2>& footprint, bool& reversed, std::string& why) {
    reversed = false;
    if (footprint.size() < 3) {
        why = "needs at least three corners";
        return false;
    }
    double area = 0.0;
    for (std::size_t i = 0; i < footprint.size(); ++i) {
        area += cross(footprint[i], footprint[(i + 1) % footprint.size()]);
    }
    if (std::fabs(area) < 1e-9) {
        why = "has no area";
        return false;
    }
    if (area < 0.0) {
        std::reverse(footprint.begin(), footprint.end());
        reversed = true;
    }
    const std::size_t n = footprint.size();
    for (std::size_t i = 0; i < n; ++i) {
        const V2 a = footprint[i];
        const V2 b = footprint[(i + 1) % n];
        const V2 c = footprint[(i + 2) % n];
        if (length(b - a) < 1e-6) {
            why = "has two corners in the same place";
            return false;
        }
        if (cross(b - a, c - b) <= 1e-9) {
            why = "is not convex at corner (" + number(b.x) + ", " + number(b.z) +
                  "); split the room into convex zones joined by openings";
            return false;
        }
    }
    return true;
}

struct Extent {
    double minX = 1e300, maxX = -1e300, minZ = 1e300, maxZ = -1e300;
};

Extent extentOf(const std::vector<V2>& footprint) {
    Extent e;
    for (V2 p : footprint) {
        e.minX = std::min(e.minX, p.x);
        e.maxX = std::max(e.maxX, p.x);
        e.minZ = std::min(e.minZ, p.z);
        e.maxZ = std::max(e.maxZ, p.z);
    }
    return e;
}

class Compilation {
public:
    Compilation(Diagnostics& d, std::string sourceName, std::string baseDirectory)
        : diag(d), file(std::move(sourceName)), base(std::move(baseDirectory)) {
        places.file = file;
    }

    bool run(const toml::table& root, LevelData& out) {
        TomlTable top(root, "the level", file, diag);
        readTextures(top);
        readMaterials(top);
        readSprites(top);
        eyeHeight = peekEyeHeight(root);
        readZoneNames(top);
        readZones(top);
        readOpenings(top);
        readAnimations(top);
        build();
        readLighting(top);
        readParticles(top);
        readCamera(top);
        readSky(top);
        readFont(top);
        top.finish();
        if (!diag.hasErrors()) {
            LevelChecker::check(level, places, diag);
        }
        if (diag.hasErrors()) {
            return false;
        }
        out = std::move(level);
        return true;
    }

private:
    struct ZoneExtras {
        bool hasLighting = false;
        ZoneLightRecord lighting;
        SourcePlace lightingPlace;
        std::vector<SourcePlace> lightPlaces;
        std::vector<ParticleSystemRecord> particles;
        std::vector<SourcePlace> particlePlaces;
    };

    std::string resolvePath(const std::string& name) const {
        if (name.empty() || name[0] == '/' || base.empty()) {
            return name;
        }
        return base + "/" + name;
    }

    SourcePlace placeOf(const toml::node& node) const {
        const toml::source_region& region = node.source();
        return {file, int(region.begin.line), int(region.begin.column)};
    }

    // ---------------------------------------------------------------- pictures

    // Hands the keys of a picture table that the compiler does not know itself to a generator.
    void collectParams(const toml::table& table, TomlTable& reader, GeneratorParams& params) {
        for (auto&& [key, value] : table) {
            const std::string name(key.str());
            if (pictureKeys().count(name) != 0) {
                continue;
            }
            reader.node(name);
            if (const auto* s = value.as_string()) {
                params.setText(name, s->get(), placeOf(value));
            } else if (const auto* list = value.as_array()) {
                std::vector<double> numbers;
                bool ok = true;
                for (const toml::node& element : *list) {
                    double v = 0.0;
                    ok = ok && TomlTable::realOf(element, v);
                    numbers.push_back(v);
                }
                if (ok) {
                    params.setNumbers(name, numbers, placeOf(value));
                } else {
                    diag.error(placeOf(value),
                               "'" + name + "' must be a number, a list of numbers or a word");
                }
            } else if (const auto* b = value.as_boolean()) {
                params.setNumbers(name, {b->get() ? 1.0 : 0.0}, placeOf(value));
            } else {
                double v = 0.0;
                if (TomlTable::realOf(value, v)) {
                    params.setNumbers(name, {v}, placeOf(value));
                } else {
                    diag.error(placeOf(value),
                               "'" + name + "' must be a number, a list of numbers or a word");
                }
            }
        }
    }

    void reportParams(const GeneratorParams& params, const std::string& generator, const SourcePlace& place) {
        for (const Diagnostic& problem : params.problems()) {
            diag.error(problem.place, problem.message);
        }
        for (const std::string& key : params.unused()) {
            const SourcePlace where = params.placeOf(key);
            diag.error(where.line > 0 ? where : place,
                       "generator '" + generator + "' has no parameter '" + key + "'");
        }
    }

    static TextureRecord textureFrom(const IndexedPicture& picture, std::int32_t colorKey) {
        TextureRecord texture;
        texture.width = picture.width;
        texture.height = picture.height;
        texture.colorKey = colorKey;
        for (int i = 0; i < 256; ++i) {
            texture.setColor(i, picture.palette[std::size_t(3 * i)], picture.palette[std::size_t(3 * i + 1)],
                             picture.palette[std::size_t(3 * i + 2)]);
        }
        texture.pixels = picture.indices;
        return texture;
    }

    // A texture from a PNG: palette PNGs as they are, others reduced to 256 colours.
    bool textureFromFile(const std::string& name, std::optional<std::int32_t> colorKey,
                         const SourcePlace& place, TextureRecord& texture) {
        PngFile::Contents contents;
        std::string error;
        if (!PngFile::read(resolvePath(name), contents, &error)) {
            diag.error(place, error);
            return false;
        }
        if (contents.isIndexed) {
            std::int32_t key = -1;
            for (int i = 0; i < 256 && key < 0; ++i) {
                if (contents.indexed.alpha[std::size_t(i)] == 0) {
                    key = i;
                }
            }
            texture = textureFrom(contents.indexed, colorKey.value_or(key));
            for (std::uint8_t index : contents.indexed.indices) {
                if (int(index) >= contents.indexed.used && contents.indexed.used > 0) {
                    diag.warning(place, name + " uses palette entries it does not define; they are black");
                    break;
                }
            }
        } else {
            const Quantiser::Result reduced = Quantiser::quantise(contents.picture, true);
            texture = textureFrom(reduced.picture, colorKey.value_or(reduced.colorKey));
        }
        return true;
    }

    void readTextures(TomlTable& top) {
        for (const toml::table* table : top.tables("textures")) {
            TomlTable t(*table, "texture", file, diag);
            const std::string name = t.text("name").value_or("texture" + std::to_string(textureNames.size()));
            const std::optional<std::string> path = t.text("file");
            const std::optional<std::string> generator = t.text("generator");
            const std::optional<std::vector<double>> size = t.reals("size", 2);
            const std::optional<std::int32_t> colorKey = t.int32("color_key");
            const std::int32_t frames = t.int32("frames").value_or(1);
            const std::uint32_t seed = std::uint32_t(t.integer("seed").value_or(1));
            TextureEntry entry;
            entry.place = t.place();
            if (frames < 1 || frames > MaxFrames) {
                diag.error(t.placeOf("frames"), "frames must be 1 to " + std::to_string(MaxFrames));
            } else if (path && generator) {
                diag.error(t.place(), "texture '" + name + "' has both a file and a generator");
            } else if (path) {
                if (frames != 1) {
                    diag.error(t.placeOf("frames"), "a texture from a file has one frame");
                }
                TextureRecord texture;
                if (textureFromFile(*path, colorKey, t.placeOf("file"), texture)) {
                    if (size && (int((*size)[0]) != texture.width || int((*size)[1]) != texture.height)) {
                        diag.error(t.placeOf("size"), *path + " is " + std::to_string(texture.width) + "x" +
                                                          std::to_string(texture.height) +
                                                          ", not the size given");
                    }
                    entry.indices.push_back(addTexture(std::move(texture), t.place()));
                }
            } else if (generator) {
                if (!size) {
                    diag.error(t.place(), "generated texture '" + name + "' needs a size = [width, height]");
                } else if ((*size)[0] < 1 || (*size)[1] < 1 || (*size)[0] > 4096 || (*size)[1] > 4096) {
                    diag.error(t.placeOf("size"), "texture size must be 1 to 4096");
                } else {
                    GeneratorParams params;
                    collectParams(*table, t, params);
                    for (int frame = 0; frame < frames; ++frame) {
                        TextureGenerators::Request request{*generator, int((*size)[0]), int((*size)[1]),
                                                           frame,      frames,          seed};
                        Picture picture;
                        std::string error;
                        if (!TextureGenerators::generate(request, params, picture, &error)) {
                            diag.error(t.placeOf("generator"), error);
                            break;
                        }
                        const Quantiser::Result reduced = Quantiser::quantise(picture, true);
                        entry.indices.push_back(addTexture(
                            textureFrom(reduced.picture, colorKey.value_or(reduced.colorKey)), t.place()));
                    }
                    reportParams(params, *generator, t.place());
                }
            } else {
                diag.error(t.place(), "texture '" + name + "' needs a file or a generator");
            }
            t.finish();
            if (!textureNames.emplace(name, entry).second) {
                diag.error(t.placeOf("name"), "a texture named '" + name + "' exists already");
            }
        }
    }

    std::int32_t addTexture(TextureRecord texture, const SourcePlace& place) {
        level.textures.push_back(std::move(texture));
        places.textures.push_back(place);
        return std::int32_t(level.textures.size() - 1);
    }

    // Texture positions named by "name" (all frames) or "name#k" (one frame).
    bool texturesNamed(const std::string& reference, std::vector<std::int32_t>& indices) {
        const std::size_t hash = reference.rfind('#');
        auto it = textureNames.find(reference);
        if (it != textureNames.end()) {
            indices.insert(indices.end(), it->second.indices.begin(), it->second.indices.end());
            return true;
        }
        if (hash != std::string::npos) {
            it = textureNames.find(reference.substr(0, hash));
            const std::string digits = reference.substr(hash + 1);
            if (it != textureNames.end() && !digits.empty() &&
                digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 4) {
                const std::size_t frame = std::size_t(std::stoi(digits));
                if (frame < it->second.indices.size()) {
                    indices.push_back(it->second.indices[frame]);
                    return true;
                }
            }
        }
        return false;
    }

    void readMaterials(TomlTable& top) {
        for (const toml::table* table : top.tables("materials")) {
            TomlTable t(*table, "material", file, diag);
            const std::string name =
                t.text("name").value_or("material" + std::to_string(level.materials.size()));
            MaterialRecord material;
            material.id = t.int32("id").value_or(std::int32_t(level.materials.size()));
            const toml::node* list = t.node("textures");
            const toml::node* single = t.node("texture");
            std::vector<const toml::node*> references;
            if (list != nullptr && list->as_array() != nullptr) {
                for (const toml::node& element : *list->as_array()) {
                    references.push_back(&element);
                }
            } else if (single != nullptr) {
                references.push_back(single);
            } else if (list != nullptr) {
                references.push_back(list);
            }
            if (references.empty()) {
                diag.error(t.place(), "material '" + name + "' needs textures = [...]");
            }
            for (const toml::node* reference : references) {
                if (const auto* s = reference->as_string()) {
                    if (!texturesNamed(s->get(), material.textureIndices)) {
                        diag.error(placeOf(*reference), "no texture named '" + s->get() + "'");
                    }
                } else if (const auto* i = reference->as_integer()) {
                    material.textureIndices.push_back(std::int32_t(i->get()));
                } else {
                    diag.error(placeOf(*reference), "a texture is named by its name or its position");
                }
            }
            t.finish();
            if (!materialNames.emplace(name, std::int32_t(level.materials.size())).second) {
                diag.error(t.placeOf("name"), "a material named '" + name + "' exists already");
            }
            level.materials.push_back(material);
            places.materials.push_back(t.place());
        }
    }

    // A material by name or position; a texture's name gives a material of its own showing it.
    bool resolveMaterial(const toml::node& node, std::int32_t& material) {
        if (const auto* i = node.as_integer()) {
            material = std::int32_t(i->get());
            if (material < 0 || material >= std::int32_t(level.materials.size())) {
                diag.error(placeOf(node), "material " + std::to_string(material) + " does not exist");
                return false;
            }
            return true;
        }
        const auto* s = node.as_string();
        if (s == nullptr) {
            diag.error(placeOf(node), "a material is named by its name or its position");
            return false;
        }
        const auto it = materialNames.find(s->get());
        if (it != materialNames.end()) {
            material = it->second;
            return true;
        }
        MaterialRecord record;
        if (!texturesNamed(s->get(), record.textureIndices)) {
            diag.error(placeOf(node), "no material or texture named '" + s->get() + "'");
            return false;
        }
        record.id = std::int32_t(level.materials.size());
        material = record.id;
        materialNames.emplace(s->get(), material);
        level.materials.push_back(record);
        places.materials.push_back(placeOf(node));
        return true;
    }

    void readSprites(TomlTable& top) {
        for (const toml::table* table : top.tables("sprites")) {
            TomlTable t(*table, "sprite", file, diag);
            const std::string name = t.text("name").value_or("sprite" + std::to_string(level.sprites.size()));
            const std::optional<std::string> path = t.text("file");
            const std::optional<std::string> generator = t.text("generator");
            const std::optional<std::vector<double>> size = t.reals("size", 2);
            const std::int32_t frames = t.int32("frames").value_or(1);
            const std::uint32_t seed = std::uint32_t(t.integer("seed").value_or(1));
            std::vector<std::int32_t> indices;
            auto add = [&](const Picture& picture) {
                SpriteRecord sprite;
                sprite.width = picture.width;
                sprite.height = picture.height;
                sprite.pixels.resize(picture.rgba.size());
                for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
                    sprite.pixels[i] = picture.rgba[i + 3];
                    sprite.pixels[i + 1] = picture.rgba[i];
                    sprite.pixels[i + 2] = picture.rgba[i + 1];
                    sprite.pixels[i + 3] = picture.rgba[i + 2];
                }
                level.sprites.push_back(std::move(sprite));
                places.sprites.push_back(t.place());
                indices.push_back(std::int32_t(level.sprites.size() - 1));
            };
            if (frames < 1 || frames > MaxFrames) {
                diag.error(t.placeOf("frames"), "frames must be 1 to " + std::to_string(MaxFrames));
            } else if (path && generator) {
                diag.error(t.place(), "sprite '" + name + "' has both a file and a generator");
            } else if (path) {
                PngFile::Contents contents;
                std::string error;
                if (!PngFile::read(resolvePath(*path), contents, &error)) {
                    diag.error(t.placeOf("file"), error);
                } else {
                    if (contents.isIndexed) {
                        const IndexedPicture& in = contents.indexed;
                        contents.picture = Picture(in.width, in.height);
                        for (std::size_t i = 0; i < in.indices.size(); ++i) {
                            const std::size_t e = in.indices[i];
                            std::uint8_t* p = &contents.picture.rgba[i * 4];
                            p[0] = in.palette[3 * e];
                            p[1] = in.palette[3 * e + 1];
                            p[2] = in.palette[3 * e + 2];
                            p[3] = in.alpha[e];
                        }
                    }
                    add(contents.picture);
                }
            } else if (generator) {
                if (!size || (*size)[0] < 1 || (*size)[1] < 1 || (*size)[0] > 1024 || (*size)[1] > 1024) {
                    diag.error(t.place(),
                               "generated sprite '" + name + "' needs a size = [width, height] of 1 to 1024");
                } else {
                    GeneratorParams params;
                    collectParams(*table, t, params);
                    for (int frame = 0; frame < frames; ++frame) {
                        SpriteGenerators::Request request{*generator, int((*size)[0]), int((*size)[1]),
                                                          frame,      frames,          seed};
                        Picture picture;
                        std::string error;
                        if (!SpriteGenerators::generate(request, params, picture, &error)) {
                            diag.error(t.placeOf("generator"), error);
                            break;
                        }
                        add(picture);
                    }
                    reportParams(params, *generator, t.place());
                }
            } else if (size && (*size)[0] * (*size)[1] == 0.0 && (*size)[0] >= 0 && (*size)[1] >= 0) {
                // A sprite without pixels, as a decompiled level may hold.
                SpriteRecord sprite;
                sprite.width = std::int32_t((*size)[0]);
                sprite.height = std::int32_t((*size)[1]);
                level.sprites.push_back(sprite);
                places.sprites.push_back(t.place());
                indices.push_back(std::int32_t(level.sprites.size() - 1));
            } else {
                diag.error(t.place(), "sprite '" + name + "' needs a file or a generator");
            }
            t.finish();
            if (!spriteNames.emplace(name, indices).second) {
                diag.error(t.placeOf("name"), "a sprite named '" + name + "' exists already");
            }
        }
    }

    bool resolveSprites(const toml::node& node, std::vector<std::int32_t>& indices) {
        const toml::array* list = node.as_array();
        if (list == nullptr) {
            diag.error(placeOf(node), "sprites must be a list of sprite names or positions");
            return false;
        }
        bool ok = true;
        for (const toml::node& element : *list) {
            if (const auto* i = element.as_integer()) {
                indices.push_back(std::int32_t(i->get()));
            } else if (const auto* s = element.as_string()) {
                std::string name = s->get();
                const std::size_t hash = name.rfind('#');
                auto it = spriteNames.find(name);
                if (it != spriteNames.end()) {
                    indices.insert(indices.end(), it->second.begin(), it->second.end());
                } else if (hash != std::string::npos &&
                           (it = spriteNames.find(name.substr(0, hash))) != spriteNames.end() &&
                           name.size() - hash - 1 < 4 && name.size() > hash + 1 &&
                           name.find_first_not_of("0123456789", hash + 1) == std::string::npos &&
                           std::size_t(std::stoi(name.substr(hash + 1))) < it->second.size()) {
                    indices.push_back(it->second[std::size_t(std::stoi(name.substr(hash + 1)))]);
                } else {
                    diag.error(placeOf(element), "no sprite named '" + name + "'");
                    ok = false;
                }
            } else {
                diag.error(placeOf(element), "a sprite is named by its name or its position");
                ok = false;
            }
        }
        return ok;
    }

    // ---------------------------------------------------------------- zones

    static std::int32_t peekEyeHeight(const toml::table& root) {
        if (const toml::table* camera = root["camera"].as_table()) {
            if (const auto* eye = (*camera)["eye_height"].as_integer()) {
                return std::int32_t(eye->get());
            }
        }
        return 64;
    }

    void readZoneNames(TomlTable& top) {
        zoneTables = top.tables("zones");
        for (std::size_t z = 0; z < zoneTables.size(); ++z) {
            const toml::table& table = *zoneTables[z];
            ZonePlan plan;
            plan.id = std::int32_t(z + 1);
            if (const auto* id = table["id"].as_integer()) {
                plan.id = std::int32_t(id->get());
            }
            plan.name = "zone" + std::to_string(plan.id);
            if (const auto* name = table["name"].as_string()) {
                plan.name = name->get();
            }
            plan.place = placeOf(table);
            if (!zoneNames.emplace(plan.name, z).second) {
                diag.error(plan.place, "a zone named '" + plan.name + "' exists already");
            }
            zones.push_back(plan);
        }
        extras.resize(zones.size());
    }

    // A zone by name or id; gives its id.
    bool resolveZone(const toml::node& node, std::int32_t& id) {
        if (const auto* i = node.as_integer()) {
            id = std::int32_t(i->get());
            return true;
        }
        if (const auto* s = node.as_string()) {
            const auto it = zoneNames.find(s->get());
            if (it != zoneNames.end()) {
                id = zones[it->second].id;
                return true;
            }
            diag.error(placeOf(node), "no zone named '" + s->get() + "'");
            return false;
        }
        diag.error(placeOf(node), "a zone is named by its name or its id");
        return false;
    }

    bool resolveZoneIndex(const toml::node& node, std::size_t& index) {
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
        diag.error(placeOf(node), "no zone with id " + std::to_string(id));
        return false;
    }

    std::int32_t shiftOf(const toml::node& node) {
        if (const auto* i = node.as_integer()) {
            return std::int32_t(i->get());
        }
        if (const auto* s = node.as_string()) {
            static const std::map<std::string, std::int32_t> modes = {
                {"none", 0}, {"left", 1}, {"right", 2}, {"up", 3}};
            const auto it = modes.find(s->get());
            if (it != modes.end()) {
                return it->second;
            }
        }
        diag.error(placeOf(node), "shift is \"none\", \"left\", \"right\", \"up\" or a mode number");
        return 0;
    }

    // A face: a material name or position, or a table {material, shift, flip_u, flip_v}.
    bool readFace(TomlTable& owner, const std::string& key, FacePlan& face) {
        const toml::node* node = owner.node(key);
        if (node == nullptr) {
            return false;
        }
        face.place = placeOf(*node);
        if (const toml::table* table = node->as_table()) {
            TomlTable t(*table, "'" + key + "' of " + owner.name(), file, diag);
            if (const toml::node* material = t.node("material")) {
                resolveMaterial(*material, face.material);
            } else {
                diag.error(t.place(), "'" + key + "' needs a material");
            }
            if (const toml::node* shift = t.node("shift")) {
                face.shift = shiftOf(*shift);
            }
            face.flipU = t.flag("flip_u").value_or(false);
            face.flipV = t.flag("flip_v").value_or(false);
            t.finish();
        } else {
            resolveMaterial(*node, face.material);
        }
        return true;
    }

    // Face options written beside a material in the same table (decals): shift, flip_u, flip_v.
    void readFaceOptions(TomlTable& t, FacePlan& face) {
        if (const toml::node* shift = t.node("shift")) {
            face.shift = shiftOf(*shift);
        }
        face.flipU = t.flag("flip_u").value_or(face.flipU);
        face.flipV = t.flag("flip_v").value_or(face.flipV);
    }

    bool readPoints(TomlTable& t, const std::string& key, std::vector<V2>& points) {
        const toml::array* list = t.array(key);
        if (list == nullptr) {
            return false;
        }
        for (const toml::node& element : *list) {
            const toml::array* pair = element.as_array();
            double x = 0.0, z = 0.0;
            if (pair == nullptr || pair->size() != 2 || !TomlTable::realOf(*pair->get(0), x) ||
                !TomlTable::realOf(*pair->get(1), z)) {
                diag.error(placeOf(element), "every corner of '" + key + "' is [x, z]");
                return false;
            }
            points.push_back({x, z});
        }
        return true;
    }

    // A footprint from box = [x0, z0, x1, z1], polygon = [[x, z], ...] or, for blocks,
    // center = [x, z] with radius and sides.
    bool readFootprint(TomlTable& t, std::vector<V2>& footprint, bool& reversed, bool allowRound) {
        reversed = false;
        if (t.has("box")) {
            const std::optional<std::vector<double>> box = t.reals("box", 4);
            if (!box) {
                return false;
            }
            const double x0 = std::min((*box)[0], (*box)[2]), x1 = std::max((*box)[0], (*box)[2]);
            const double z0 = std::min((*box)[1], (*box)[3]), z1 = std::max((*box)[1], (*box)[3]);
            if (x1 - x0 <= 0.0 || z1 - z0 <= 0.0) {
                diag.error(t.placeOf("box"), "box needs a positive size");
                return false;
            }
            footprint = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
            return true;
        }
        if (t.has("polygon")) {
            if (!readPoints(t, "polygon", footprint)) {
                return false;
            }
            std::string why;
            if (!normaliseFootprint(footprint, reversed, why)) {
                diag.error(t.placeOf("polygon"), "polygon " + why);
                return false;
            }
            return true;
        }
        if (allowRound && t.has("center")) {
            const std::optional<std::vector<double>> centre = t.reals("center", 2);
            const double radius = t.real("radius", 0.0);
            const std::int32_t sides = t.int32("sides").value_or(8);
            const double rotation = t.real("rotation", 180.0 / sides) * Pi / 180.0;
            if (!centre || radius <= 0.0 || sides < 3 || sides > 64) {
                diag.error(t.place(),
                           "a round block needs center = [x, z], a positive radius and 3 to 64 sides");
                return false;
            }
            for (int i = 0; i < sides; ++i) {
                const double a = rotation + 2.0 * Pi * i / sides;
                footprint.push_back(
                    {(*centre)[0] + radius * std::cos(a), (*centre)[1] + radius * std::sin(a)});
            }
            return true;
        }
        return false;
    }

    // A slope = { towards = "+x", rise = 64 } over an extent: the height field starting at base.
    bool readSlope(TomlTable& t, const Extent& extent, double base, HeightField& field) {
        field = HeightField{base, 0.0, 0.0};
        const toml::table* table = t.table("slope");
        if (table == nullptr) {
            return true;
        }
        TomlTable s(*table, "the slope of " + t.name(), file, diag);
        const std::string towards = s.text("towards").value_or("");
        const double rise = s.real("rise", 0.0);
        s.finish();
        double start = 0.0, end = 0.0;
        bool alongX = true;
        if (towards == "+x") {
            start = extent.minX, end = extent.maxX;
        } else if (towards == "-x") {
            start = extent.maxX, end = extent.minX;
        } else if (towards == "+z") {
            start = extent.minZ, end = extent.maxZ, alongX = false;
        } else if (towards == "-z") {
            start = extent.maxZ, end = extent.minZ, alongX = false;
        } else {
            diag.error(s.place(), "a slope rises towards \"+x\", \"-x\", \"+z\" or \"-z\"");
            return false;
        }
        const double k = rise / (end - start);
        (alongX ? field.slopeX : field.slopeZ) = k;
        field.base = base - k * start;
        return true;
    }

    void readBlock(TomlTable& t, ZonePlan& zone, BlockPlan& block, bool readTop) {
        bool reversed = false;
        if (!t.has("box") && !t.has("polygon") && !t.has("center")) {
            diag.error(t.place(), "a block needs box, polygon or center with radius");
            return;
        }
        if (!readFootprint(t, block.footprint, reversed, true)) {
            return;
        }
        block.place = t.place();
        double lowestFloor = 1e300;
        for (V2 p : block.footprint) {
            lowestFloor = std::min(lowestFloor, zone.floor.at(p));
        }
        const std::optional<double> bottom = t.real("bottom");
        block.bottomOnFloor = !bottom;
        block.bottom = bottom.value_or(lowestFloor);
        if (readTop) {
            const std::optional<double> top = t.real("top");
            const std::optional<double> height = t.real("height");
            if (top && height) {
                diag.error(t.placeOf("height"), "give top or height, not both");
            }
            block.topAtCeiling = !top && !height;
            const double topValue = top.value_or(block.bottom + height.value_or(0.0));
            readSlope(t, extentOf(block.footprint), topValue, block.top);
        }
        FacePlan all;
        all.material = zone.wallFaces.empty() ? -1 : zone.wallFaces[0].material;
        readFace(t, "material", all);
        block.topFace = block.sideFace = block.bottomFace = all;
        readFace(t, "top_material", block.topFace);
        readFace(t, "side_material", block.sideFace);
        readFace(t, "bottom_material", block.bottomFace);
        block.animation = t.int32("animation").value_or(-1);
        for (V2 p : block.footprint) {
            if (zone.isRoom && block.animation == -1) {
                bool inside = true;
                for (std::size_t i = 0; i < zone.footprint.size(); ++i) {
                    const V2 a = zone.footprint[i];
                    const V2 b = zone.footprint[(i + 1) % zone.footprint.size()];
                    inside = inside && cross(b - a, p - a) / length(b - a) >= -1e-6;
                }
                if (!inside) {
                    diag.error(t.place(), "the block reaches outside zone '" + zone.name + "' at (" +
                                              number(p.x) + ", " + number(p.z) + ")");
                    break;
                }
            }
        }
    }

    void readStairs(TomlTable& t, ZonePlan& zone) {
        const std::optional<std::vector<double>> box = t.reals("box", 4);
        const std::string towards = t.text("towards").value_or("");
        const std::int32_t steps = t.int32("steps").value_or(0);
        const std::optional<double> rise = t.real("rise");
        const std::optional<double> bottomGiven = t.real("bottom");
        FacePlan all;
        all.material = zone.wallFaces.empty() ? -1 : zone.wallFaces[0].material;
        readFace(t, "material", all);
        FacePlan top = all, side = all;
        readFace(t, "top_material", top);
        readFace(t, "side_material", side);
        if (!box || steps < 1 || steps > 64 || !rise ||
            (towards != "+x" && towards != "-x" && towards != "+z" && towards != "-z")) {
            diag.error(t.place(),
                       "stairs need box = [x0, z0, x1, z1], towards = \"+x\" (\"-x\", \"+z\", \"-z\"), "
                       "steps = 1 to 64 and the total rise");
            return;
        }
        const double x0 = std::min((*box)[0], (*box)[2]), x1 = std::max((*box)[0], (*box)[2]);
        const double z0 = std::min((*box)[1], (*box)[3]), z1 = std::max((*box)[1], (*box)[3]);
        double lowest = 1e300;
        for (V2 p : {V2{x0, z0}, V2{x1, z0}, V2{x1, z1}, V2{x0, z1}}) {
            lowest = std::min(lowest, zone.floor.at(p));
        }
        const double bottom = bottomGiven.value_or(lowest);
        for (int k = 0; k < steps; ++k) {
            // Step k covers the k-th slice of the box, counted from the low end.
            double a0 = double(k) / steps, a1 = double(k + 1) / steps;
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
            block.top = HeightField{bottom + *rise * (k + 1) / steps, 0.0, 0.0};
            block.topFace = top;
            block.sideFace = side;
            block.bottomFace = side;
            block.place = t.place();
            zone.blocks.push_back(block);
        }
    }

    TileRecord readRawTile(TomlTable& t, const ZonePlan& zone) {
        TileRecord tile;
        tile.zoneId = zone.id;
        if (const toml::node* kind = t.node("kind")) {
            if (const auto* i = kind->as_integer()) {
                tile.kind = std::int32_t(i->get());
            } else if (const auto* s = kind->as_string()) {
                static const std::map<std::string, std::int32_t> kinds = {
                    {"floor", 1}, {"wall", 2}, {"portal", 3}};
                const auto it = kinds.find(s->get());
                if (it != kinds.end()) {
                    tile.kind = it->second;
                } else {
                    diag.error(placeOf(*kind), "kind is \"floor\", \"wall\", \"portal\" or a number");
                }
            }
        } else {
            diag.error(t.place(), "a tile needs a kind");
        }
        if (const toml::node* material = t.node("material")) {
            if (const auto* i = material->as_integer()) {
                tile.materialId = std::int32_t(i->get());
            } else {
                resolveMaterial(*material, tile.materialId);
            }
        } else {
            diag.error(t.place(), "a tile needs a material");
        }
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
                for (std::size_t i = 0; ok && i < 5; ++i) {
                    ok = TomlTable::realOf(*five->get(i), *fields[i]);
                }
                if (!ok) {
                    diag.error(placeOf(element), "every vertex is [x, y, z, u, v]");
                }
                tile.vertices.push_back(v);
            }
        } else {
            diag.error(t.place(), "a tile needs vertices = [[x, y, z, u, v], ...]");
        }
        return tile;
    }

    void readLight(TomlTable& t, double pointShare, LightRecord& light) {
        const std::optional<std::vector<double>> position = t.reals("position", 3);
        if (position) {
            light.position = {(*position)[0], (*position)[1], (*position)[2]};
        } else {
            diag.error(t.place(), "a light needs position = [x, y, z]");
        }
        if (const toml::node* shadows = t.node("shadows")) {
            if (const auto* b = shadows->as_boolean()) {
                light.castsShadows = b->get() ? 1 : 0;
            } else if (const auto* i = shadows->as_integer()) {
                light.castsShadows = std::int32_t(i->get());
            } else {
                diag.error(placeOf(*shadows), "shadows is true or false");
            }
        }
        const std::optional<double> radius = t.real("radius");
        const std::optional<std::vector<double>> attenuation = t.reals("attenuation", 3);
        if (radius && attenuation) {
            diag.error(t.placeOf("radius"), "give radius or attenuation, not both");
        }
        if (attenuation) {
            light.constantAttenuation = (*attenuation)[0];
            light.linearAttenuation = (*attenuation)[1];
            light.quadraticAttenuation = (*attenuation)[2];
        } else {
            // At the radius the light has fallen to a tenth of its strength at the centre.
            const double r = radius.value_or(400.0);
            if (r <= 0.0) {
                diag.error(t.placeOf("radius"), "the radius must be positive");
            } else if (pointShare <= 0.0) {
                diag.warning(t.place(),
                             "this zone gives point lights no share (point = 0): the light is dark");
                light.constantAttenuation = 1.0;
            } else {
                light.constantAttenuation = 1.0 / pointShare;
                light.quadraticAttenuation = 9.0 / (pointShare * r * r);
            }
        }
        if (const std::optional<std::vector<double>> unused = t.reals("unused", 2)) {
            light.unused1 = (*unused)[0];
            light.unused2 = (*unused)[1];
        }
    }

    // Ambient, directional and point weights of a light entry, and the point share they give.
    double readWeights(TomlTable& t, ZoneLightRecord& entry) {
        entry.ambientWeight = t.real("ambient", 1.0);
        entry.directionalWeight = t.real("directional", 0.0);
        entry.pointWeight = t.real("point", 0.0);
        const double sum = entry.ambientWeight + entry.directionalWeight + entry.pointWeight;
        return sum > 0.01 ? entry.pointWeight / sum : 0.0;
    }

    void readZones(TomlTable&) {
        for (std::size_t z = 0; z < zones.size(); ++z) {
            ZonePlan& zone = zones[z];
            ZoneExtras& extra = extras[z];
            TomlTable t(*zoneTables[z], "zone '" + zone.name + "'", file, diag);
            t.node("name");
            t.int32("id");
            zone.sky = t.flag("sky").value_or(false);
            bool reversed = false;
            zone.isRoom = readFootprint(t, zone.footprint, reversed, false);
            if (zone.isRoom) {
                const double floor = t.real("floor", 0.0);
                readSlope(t, extentOf(zone.footprint), floor, zone.floor);
                zone.open = t.flag("open").value_or(false);
                const std::optional<double> ceiling = t.real("ceiling");
                if (!ceiling) {
                    diag.error(t.place(),
                               "zone '" + zone.name + "' needs a ceiling (the wall height when open)");
                }
                zone.ceiling = ceiling.value_or(floor + 256.0);
                for (V2 p : zone.footprint) {
                    if (zone.floor.at(p) >= zone.ceiling) {
                        diag.error(t.placeOf("ceiling"), "the ceiling of zone '" + zone.name +
                                                             "' lies at or below its floor at (" +
                                                             number(p.x) + ", " + number(p.z) + ")");
                        break;
                    }
                }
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
                    if (list->size() != n) {
                        diag.error(t.placeOf("wall_materials"),
                                   "wall_materials needs one entry per wall (" + std::to_string(n) + ")");
                    } else {
                        for (std::size_t i = 0; i < n; ++i) {
                            // Edge i as written; reversing the corners renumbers the edges.
                            const std::size_t edge = reversed ? (2 * n - 2 - i) % n : i;
                            FacePlan face = wall;
                            const toml::node& element = *list->get(i);
                            face.place = placeOf(element);
                            resolveMaterial(element, face.material);
                            zone.wallFaces[edge] = face;
                        }
                    }
                }
                if (const toml::table* walls = t.table("walls")) {
                    if (!t.has("box")) {
                        diag.error(t.placeOf("walls"), "walls = {south, east, north, west} is for boxes");
                    } else {
                        TomlTable w(*walls, "the walls of zone '" + zone.name + "'", file, diag);
                        const char* sides[4] = {"south", "east", "north", "west"};
                        for (int i = 0; i < 4; ++i) {
                            readFace(w, sides[i], zone.wallFaces[std::size_t(i)]);
                        }
                        w.finish();
                    }
                }
                for (const toml::table* table : t.tables("blocks")) {
                    TomlTable b(*table, "a block of zone '" + zone.name + "'", file, diag);
                    BlockPlan block;
                    readBlock(b, zone, block, true);
                    b.finish();
                    if (!block.footprint.empty()) {
                        zone.blocks.push_back(block);
                    }
                }
                for (const toml::table* table : t.tables("stairs")) {
                    TomlTable s(*table, "stairs of zone '" + zone.name + "'", file, diag);
                    readStairs(s, zone);
                    s.finish();
                }
                for (const toml::table* table : t.tables("decals")) {
                    TomlTable d(*table, "a decal of zone '" + zone.name + "'", file, diag);
                    DecalPlan decal;
                    decal.place = d.place();
                    const std::optional<std::vector<double>> at = d.reals("at", 2);
                    decal.width = d.real("width", 0.0);
                    decal.bottom = d.real("bottom", 0.0);
                    const std::optional<double> top = d.real("top");
                    const std::optional<double> height = d.real("height");
                    decal.top = top.value_or(decal.bottom + height.value_or(0.0));
                    if (!readFace(d, "material", decal.face)) {
                        diag.error(d.place(), "a decal needs a material");
                    }
                    readFaceOptions(d, decal.face);
                    if (!at || decal.width <= 0.0) {
                        diag.error(d.place(), "a decal needs at = [x, z] on a wall and a positive width");
                    } else {
                        decal.at = {(*at)[0], (*at)[1]};
                        zone.decals.push_back(decal);
                    }
                    d.finish();
                }
            } else {
                for (const char* key :
                     {"floor", "ceiling", "open", "slope", "material", "floor_material", "ceiling_material",
                      "wall_material", "wall_materials", "walls", "blocks", "stairs", "decals"}) {
                    if (t.has(key)) {
                        t.node(key);
                        diag.error(t.placeOf(key),
                                   std::string("'") + key + "' needs the zone's box or polygon");
                    }
                }
            }
            for (const toml::table* table : t.tables("tiles")) {
                TomlTable r(*table, "a tile of zone '" + zone.name + "'", file, diag);
                zone.rawTiles.push_back(readRawTile(r, zone));
                zone.rawTilePlaces.push_back(r.place());
                r.finish();
            }
            double pointShare = 0.0;
            extra.lighting.zoneId = zone.id;
            if (const toml::table* lighting = t.table("lighting")) {
                TomlTable l(*lighting, "the lighting of zone '" + zone.name + "'", file, diag);
                pointShare = readWeights(l, extra.lighting);
                l.finish();
                extra.hasLighting = true;
                extra.lightingPlace = placeOf(*lighting);
            }
            for (const toml::table* table : t.tables("lights")) {
                TomlTable l(*table, "a light of zone '" + zone.name + "'", file, diag);
                LightRecord light;
                if (!extra.hasLighting) {
                    diag.error(l.place(), "zone '" + zone.name +
                                              "' has lights but no lighting = {ambient, "
                                              "directional, point} to share them out");
                }
                readLight(l, pointShare, light);
                l.finish();
                extra.lighting.lights.push_back(light);
                extra.lightPlaces.push_back(l.place());
                extra.hasLighting = true;
            }
            for (const toml::table* table : t.tables("particles")) {
                TomlTable p(*table, "particles of zone '" + zone.name + "'", file, diag);
                ParticleSystemRecord system;
                system.zone = zone.id;
                readParticle(p, system);
                p.finish();
                extra.particles.push_back(system);
                extra.particlePlaces.push_back(p.place());
            }
            t.finish();
        }
    }

    void readParticle(TomlTable& p, ParticleSystemRecord& system) {
        system.kind = p.int32("kind").value_or(0);
        if (!p.has("kind")) {
            diag.error(p.place(), "particles need a kind (2 to 7)");
        }
        if (const std::optional<std::vector<double>> position = p.reals("position", 3)) {
            system.position = {(*position)[0], (*position)[1], (*position)[2]};
        } else {
            diag.error(p.place(), "particles need position = [x, y, z]");
        }
        if (const toml::node* sprites = p.node("sprites")) {
            resolveSprites(*sprites, system.spriteIndices);
        }
    }

    void readOpenings(TomlTable& top) {
        for (const toml::table* table : top.tables("openings")) {
            TomlTable t(*table, "opening", file, diag);
            OpeningPlan opening;
            opening.place = t.place();
            bool ok = true;
            const toml::array* pair = t.array("zones");
            if (pair == nullptr || pair->size() != 2) {
                diag.error(t.place(), "an opening needs zones = [first, second]");
                ok = false;
            } else {
                ok = resolveZoneIndex(*pair->get(0), opening.zoneA) &&
                     resolveZoneIndex(*pair->get(1), opening.zoneB);
                if (ok && opening.zoneA == opening.zoneB) {
                    diag.error(t.placeOf("zones"), "an opening joins two different zones");
                    ok = false;
                }
            }
            const std::optional<std::vector<double>> at = t.reals("at", 2);
            if (at) {
                opening.at = {(*at)[0], (*at)[1]};
            } else {
                diag.error(t.place(),
                           "an opening needs at = [x, z], a point in the middle of it on the shared wall");
                ok = false;
            }
            opening.width = t.real("width", 0.0);
            if (const std::optional<double> bottom = t.real("bottom")) {
                opening.bottom = *bottom;
                opening.bottomGiven = true;
            }
            if (const std::optional<double> top = t.real("top")) {
                opening.top = *top;
                opening.topGiven = true;
            }
            opening.height = t.real("height", 0.0);
            if (!opening.topGiven && opening.height <= 0.0) {
                diag.error(t.place(), "an opening needs a top or a height");
                ok = false;
            }
            if (const toml::node* window = t.node("window")) {
                resolveMaterial(*window, opening.windowMaterial);
            }
            if (const toml::node* door = t.node("door")) {
                readDoor(*door, opening.door);
            }
            t.finish();
            if (ok) {
                openings.push_back(opening);
            }
        }
    }

    void readDoor(const toml::node& node, DoorPlan& door) {
        door.place = placeOf(node);
        auto typeOf = [&](const std::string& name, const SourcePlace& place) {
            if (name == "sliding") {
                door.type = DoorType::Sliding;
            } else if (name == "single") {
                door.type = DoorType::Single;
            } else if (name == "gate") {
                door.type = DoorType::Gate;
            } else {
                diag.error(place, "a door is \"sliding\", \"single\" or \"gate\"");
            }
        };
        const toml::table* table = node.as_table();
        if (table == nullptr) {
            diag.error(placeOf(node), "door = { type = \"sliding\", material = \"...\" }");
            return;
        }
        TomlTable t(*table, "the door", file, diag);
        typeOf(t.text("type").value_or("sliding"), t.placeOf("type"));
        if (const toml::node* material = t.node("material")) {
            resolveMaterial(*material, door.material);
        } else {
            diag.error(t.place(), "a door needs a material");
        }
        if (const toml::node* leaves = t.node("leaves")) {
            if (door.type != DoorType::Gate) {
                diag.error(placeOf(*leaves), "only a gate has leaves that open with it");
            }
            resolveMaterial(*leaves, door.leafMaterial);
        }
        if (const std::optional<std::string> towards = t.text("towards")) {
            door.towards = (*towards == "-x" || *towards == "-z") ? -1.0 : 1.0;
            if (*towards != "+x" && *towards != "-x" && *towards != "+z" && *towards != "-z") {
                diag.error(t.placeOf("towards"), "towards is \"+x\", \"-x\", \"+z\" or \"-z\"");
            }
        } else if (door.type == DoorType::Single && !t.has("animations")) {
            door.towards = 1.0;
        }
        if (const toml::array* kinds = t.array("animations")) {
            for (const toml::node& kind : *kinds) {
                if (const auto* i = kind.as_integer()) {
                    door.kinds.push_back(std::int32_t(i->get()));
                } else {
                    diag.error(placeOf(kind), "animations lists kind numbers");
                }
            }
        }
        t.finish();
    }

    void readAnimations(TomlTable& top) {
        for (const toml::table* table : top.tables("animations")) {
            TomlTable t(*table, "animation", file, diag);
            AnimationRecord animation;
            animation.kind = t.int32("kind").value_or(0);
            if (!t.has("kind")) {
                diag.error(t.place(), "an animation needs a kind");
            }
            if (const toml::array* reserved = t.array("reserved")) {
                if (reserved->size() != 7) {
                    diag.error(t.placeOf("reserved"), "reserved holds 7 whole numbers");
                } else {
                    for (std::size_t i = 0; i < 7; ++i) {
                        const auto* value = reserved->get(i)->as_integer();
                        if (value == nullptr) {
                            diag.error(placeOf(*reserved->get(i)), "reserved holds 7 whole numbers");
                        } else {
                            animation.reserved[i] = std::int32_t(value->get());
                        }
                    }
                }
            }
            t.finish();
            level.animations.push_back(animation);
            places.animations.push_back(t.place());
        }
    }

    // ---------------------------------------------------------------- building

    void build() {
        std::set<std::int32_t> reserved;
        for (const AnimationRecord& animation : level.animations) {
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
            if (material < 0 || material >= std::int32_t(level.materials.size())) {
                return false;
            }
            const MaterialRecord& record = level.materials[std::size_t(material)];
            if (record.textureIndices.empty() || record.textureIndices[0] < 0 ||
                record.textureIndices[0] >= std::int32_t(level.textures.size())) {
                return false;
            }
            width = level.textures[std::size_t(record.textureIndices[0])].width;
            height = level.textures[std::size_t(record.textureIndices[0])].height;
            return true;
        };
        RoomBuilder builder(textureSize, diag, eyeHeight, reserved);
        std::vector<std::int32_t> kinds;
        builder.build(zones, openings, level.zones, kinds);
        for (std::int32_t kind : kinds) {
            const bool present = std::any_of(level.animations.begin(), level.animations.end(),
                                             [kind](const AnimationRecord& a) { return a.kind == kind; });
            if (!present) {
                AnimationRecord animation;
                animation.kind = kind;
                level.animations.push_back(animation);
                places.animations.push_back(places.file.empty() ? SourcePlace{} : SourcePlace{file, 0, 0});
            }
        }
        // Places of tiles: raw tiles where they were written, built ones at their zone.
        for (std::size_t z = 0; z < zones.size() && z < level.zones.size(); ++z) {
            const std::size_t count = level.zones[z].tiles.size();
            const std::size_t raw = zones[z].rawTiles.size();
            std::vector<SourcePlace> tilePlaces(count - raw, zones[z].place);
            tilePlaces.insert(tilePlaces.end(), zones[z].rawTilePlaces.begin(), zones[z].rawTilePlaces.end());
            std::vector<bool> rawFlags(count - raw, false);
            rawFlags.resize(count, true);
            places.zones.push_back(zones[z].place);
            places.tiles.push_back(tilePlaces);
            places.rawTiles.push_back(rawFlags);
        }
    }

    void readLighting(TomlTable& top) {
        for (std::size_t z = 0; z < zones.size(); ++z) {
            if (extras[z].hasLighting) {
                level.lightZones.push_back(extras[z].lighting);
                places.lightZones.push_back(extras[z].lightingPlace);
                places.lights.push_back(extras[z].lightPlaces);
            }
        }
        for (const toml::table* table : top.tables("lighting")) {
            TomlTable t(*table, "lighting", file, diag);
            ZoneLightRecord entry;
            if (const toml::node* zone = t.node("zone")) {
                resolveZone(*zone, entry.zoneId);
            } else {
                diag.error(t.place(), "lighting needs the zone it lights");
            }
            const double share = readWeights(t, entry);
            std::vector<SourcePlace> lightPlaces;
            for (const toml::table* light : t.tables("lights")) {
                TomlTable l(*light, "a light", file, diag);
                LightRecord record;
                readLight(l, share, record);
                l.finish();
                entry.lights.push_back(record);
                lightPlaces.push_back(l.place());
            }
            t.finish();
            level.lightZones.push_back(entry);
            places.lightZones.push_back(t.place());
            places.lights.push_back(lightPlaces);
        }
    }

    void readParticles(TomlTable& top) {
        for (std::size_t z = 0; z < zones.size(); ++z) {
            level.particleSystems.insert(level.particleSystems.end(), extras[z].particles.begin(),
                                         extras[z].particles.end());
            places.particleSystems.insert(places.particleSystems.end(), extras[z].particlePlaces.begin(),
                                          extras[z].particlePlaces.end());
        }
        for (const toml::table* table : top.tables("particles")) {
            TomlTable t(*table, "particles", file, diag);
            ParticleSystemRecord system;
            if (const toml::node* zone = t.node("zone")) {
                resolveZone(*zone, system.zone);
            } else {
                diag.error(t.place(), "particles need the zone they show in");
            }
            readParticle(t, system);
            t.finish();
            level.particleSystems.push_back(system);
            places.particleSystems.push_back(t.place());
        }
    }

    void readCamera(TomlTable& top) {
        const toml::table* table = top.table("camera");
        if (table == nullptr) {
            diag.error(SourcePlace{file, 1, 1}, "the level needs a [camera] with its zone and position");
            return;
        }
        TomlTable t(*table, "the camera", file, diag);
        places.camera = t.place();
        CameraRecord& camera = level.camera;
        camera.eyeHeight = t.int32("eye_height").value_or(64);
        if (const toml::node* zone = t.node("zone")) {
            resolveZone(*zone, camera.currentZone);
        } else {
            diag.error(t.place(), "the camera needs the zone it starts in");
        }
        const toml::node* position = t.node("position");
        const toml::array* list = position != nullptr ? position->as_array() : nullptr;
        std::vector<double> values;
        if (list != nullptr) {
            for (const toml::node& element : *list) {
                double v = 0.0;
                if (TomlTable::realOf(element, v)) {
                    values.push_back(v);
                }
            }
        }
        if (values.size() == 3 && list->size() == 3) {
            camera.position = {values[0], values[1], values[2]};
        } else if (values.size() == 2 && list->size() == 2) {
            // On the floor of its zone, the eye height above it.
            LevelChecker::FloorHit hit;
            const V3 high{values[0], 1e9, values[1]};
            if (!diag.hasErrors() && LevelChecker::floorBelow(level, camera.currentZone, high, hit)) {
                camera.position = {values[0], hit.height + camera.eyeHeight, values[1]};
            } else if (!diag.hasErrors()) {
                diag.error(t.placeOf("position"), "no floor of the camera's zone lies at (" +
                                                      number(values[0]) + ", " + number(values[1]) + ")");
            }
        } else {
            diag.error(position != nullptr ? placeOf(*position) : t.place(),
                       "the camera needs position = [x, y, z], or [x, z] to stand on the floor");
        }
        const std::optional<double> yaw = t.real("yaw");
        const std::optional<double> pitch = t.real("pitch");
        const std::optional<std::vector<double>> heading = t.reals("heading", 3);
        const std::optional<std::vector<double>> view = t.reals("view", 3);
        if (yaw && heading) {
            diag.error(t.placeOf("heading"), "give yaw or heading, not both");
        }
        if (heading) {
            camera.heading = {(*heading)[0], (*heading)[1], (*heading)[2]};
        } else {
            // Yaw in degrees: 0 looks along +z, 90 along -x, as the engine measures headings.
            const double a = yaw.value_or(0.0) * Pi / 180.0;
            camera.heading = {-std::sin(a), 0.0, std::cos(a)};
        }
        if (view) {
            camera.viewDirection = {(*view)[0], (*view)[1], (*view)[2]};
        } else {
            const double p = pitch.value_or(0.0) * Pi / 180.0;
            camera.viewDirection = {camera.heading.x * std::cos(p), std::sin(p),
                                    camera.heading.z * std::cos(p)};
            if (!heading && !pitch) {
                camera.viewDirection = camera.heading;
            }
        }
        t.finish();
    }

    void readSky(TomlTable& top) {
        const toml::table* table = top.table("sky");
        if (table == nullptr) {
            return;
        }
        TomlTable t(*table, "the sky", file, diag);
        places.sky = t.place();
        if (const toml::array* list = t.array("materials")) {
            if (list->size() != 6) {
                diag.error(t.placeOf("materials"), "the sky box has six faces: give six materials");
            } else {
                for (std::size_t f = 0; f < 6; ++f) {
                    resolveMaterial(*list->get(f), level.skyBoxMaterials[f]);
                }
            }
        } else if (const std::optional<std::string> texture = t.text("texture")) {
            std::vector<std::int32_t> faces;
            if (!texturesNamed(*texture, faces) || faces.size() != 6) {
                diag.error(t.placeOf("texture"), "the sky's texture must have six frames, one per face");
            } else {
                for (std::size_t f = 0; f < 6; ++f) {
                    MaterialRecord material;
                    material.id = std::int32_t(level.materials.size());
                    material.textureIndices = {faces[f]};
                    level.skyBoxMaterials[f] = material.id;
                    level.materials.push_back(material);
                    places.materials.push_back(t.placeOf("texture"));
                }
            }
        } else {
            diag.error(t.place(), "the sky needs materials = [six] or a six-frame texture");
        }
        t.finish();
    }

    void readFont(TomlTable& top) {
        FontRasteriser::Options options;
        const toml::table* table = top.table("font");
        places.font = table != nullptr ? placeOf(*table) : SourcePlace{file, 0, 0};
        if (table != nullptr) {
            TomlTable t(*table, "the font", file, diag);
            if (const std::optional<std::string> texture = t.text("texture")) {
                TextureRecord font;
                if (textureFromFile(*texture, t.int32("color_key"), t.placeOf("texture"), font)) {
                    level.font = std::move(font);
                }
                t.finish();
                return;
            }
            options.fontPath = resolvePath(t.text("file").value_or(options.fontPath));
            options.pixelSize = t.int32("size").value_or(0);
            GeneratorParams colours;
            for (const char* key : {"color", "outline_color"}) {
                if (const toml::node* node = t.node(key)) {
                    if (const auto* s = node->as_string()) {
                        colours.setText(key, s->get(), placeOf(*node));
                    } else if (const toml::array* list = node->as_array()) {
                        std::vector<double> numbers;
                        for (const toml::node& element : *list) {
                            double v = 0.0;
                            TomlTable::realOf(element, v);
                            numbers.push_back(v);
                        }
                        colours.setNumbers(key, numbers, placeOf(*node));
                    }
                }
            }
            options.colour = colours.colour("color", options.colour);
            options.outline = colours.colour("outline_color", options.outline);
            options.drawOutline = t.flag("outline").value_or(true);
            for (const Diagnostic& problem : colours.problems()) {
                diag.error(problem.place, problem.message);
            }
            t.finish();
        }
        std::string error;
        if (!FontRasteriser::rasterise(options, level.font, &error)) {
            diag.error(places.font, error);
        }
    }

    struct TextureEntry {
        std::vector<std::int32_t> indices;
        SourcePlace place;
    };

    Diagnostics& diag;
    std::string file;
    std::string base;
    LevelData level;
    LevelPlaces places;
    std::int32_t eyeHeight = 64;
    std::map<std::string, TextureEntry> textureNames;
    std::map<std::string, std::int32_t> materialNames;
    std::map<std::string, std::vector<std::int32_t>> spriteNames;
    std::vector<const toml::table*> zoneTables;
    std::vector<ZonePlan> zones;
    std::vector<ZoneExtras> extras;
    std::map<std::string, std::size_t> zoneNames;
    std::vector<OpeningPlan> openings;
};

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

LevelCompiler::LevelCompiler(Diagnostics& diag) : diagnostics(diag) {}

bool LevelCompiler::compileFile(const std::string& path, LevelData& level) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diagnostics.error(SourcePlace{path, 0, 0}, "cannot open the level description");
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return compileText(text.str(), path, directoryOf(path), level);
}

bool LevelCompiler::compileText(const std::string& text, const std::string& sourceName,
                                const std::string& baseDirectory, LevelData& level) {
    toml::table root;
    try {
        root = toml::parse(text, sourceName);
    } catch (const toml::parse_error& error) {
        const toml::source_region& region = error.source();
        diagnostics.error(SourcePlace{sourceName, int(region.begin.line), int(region.begin.column)},
                          std::string(error.description()));
        return false;
    }
    Compilation compilation(diagnostics, sourceName, baseDirectory);
    return compilation.run(root, level);
}

} // namespace quarnel::mapc
