/*
 * Builds the level's material list and resolves references to it. A resolved reference is a
 * position in context.level.materials, so records are only ever appended, and
 * context.places.materials and context.places.materialNames grow with them. readMaterials has to
 * run before resolveMaterial, which searches the names it filled in and otherwise makes a new
 * material from a texture at the end of the list. The sky uses the same lookup for six materials,
 * or makes six of its own from the frames of one texture.
 */
#include "mapc/source/MaterialTable.h"

namespace quarnel::mapc {

MaterialTable::MaterialTable(CompileContext& compile, PictureReader& pictureReader)
    : context(compile), pictures(pictureReader) {}

void MaterialTable::readMaterials(TomlTable& top) {
    for (const toml::table* table : top.tables("materials")) {
        TomlTable t(*table, "material", context.file, context.diag);
        const std::string name =
            t.text("name").value_or("material" + std::to_string(context.level.materials.size()));
        MaterialRecord material;
        // The id defaults to the position but may be written differently. Lookups here go by
        // position, not by id.
        material.id = t.int32("id").value_or(std::int32_t(context.level.materials.size()));
        const toml::node* list = t.node("textures");
        const toml::node* single = t.node("texture");
        std::vector<const toml::node*> references;
        // An array under textures wins over texture, even when it is empty. A textures value that
        // is no array counts as a single reference, and only if texture is absent. Both keys were
        // fetched above, so finish treats both as read.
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
            t.missing(t.place(), "material '" + name + "' needs textures = [...]");
        }
        bool failed = false;
        for (const toml::node* reference : references) {
            if (const auto* s = reference->as_string()) {
                // texturesNamed can succeed and still add nothing; comparing the sizes finds that
                // case.
                const std::size_t before = material.textureIndices.size();
                if (!pictures.texturesNamed(s->get(), material.textureIndices)) {
                    reportUnknown(context.placeOf(*reference), s->get(),
                                  "no texture named '" + s->get() + "'");
                    failed = true;
                } else if (material.textureIndices.size() == before) {
                    failed = true; // the texture could not be made, which is reported
                }
            } else if (const auto* i = reference->as_integer()) {
                material.textureIndices.push_back(
                    TomlTable::int32Of(*i, context.diag, context.placeOf(*i), "textures"));
            } else {
                context.diag.error(context.placeOf(*reference),
                                   "a texture is named by its name or its position");
            }
        }
        t.finish();
        // The record is pushed further down, so the size is still its own position here. On a
        // duplicate the first material keeps the name. The second is stored all the same, so later
        // positions do not shift, and its failed textures are not held against the first.
        if (!materialNames.emplace(name, std::int32_t(context.level.materials.size())).second) {
            context.diag.error(t.placeOf("name"), "a material named '" + name + "' exists already");
        } else if (failed) {
            failedMaterials.insert(name);
        }
        context.level.materials.push_back(material);
        context.places.materials.push_back(t.place());
        context.places.materialNames.push_back(name);
    }
}

void MaterialTable::reportUnknown(const SourcePlace& place, const std::string& name,
                                  const std::string& message) {
    // The set is shared by both callers: a name already reported for a [[materials]] table stays
    // silent when a room uses it, though resolveMaterial still returns false.
    if (unknownNames.insert(name).second) {
        const std::string& suspect = pictures.leftOutTexture();
        context.diag.error(place, suspect.empty() ? message : message + " (is it " + suspect + "?)");
    }
}

// A material by name or position; a texture's name gives a material of its own showing it.
bool MaterialTable::resolveMaterial(const toml::node& node, std::int32_t& material) {
    if (const auto* i = node.as_integer()) {
        material = TomlTable::int32Of(*i, context.diag, context.placeOf(*i), "material");
        // The count includes materials made on the spot so far. The number is already in material
        // when this fails, so callers must go by the return value.
        if (material < 0 || material >= std::int32_t(context.level.materials.size())) {
            context.diag.error(context.placeOf(node),
                               "material " + std::to_string(material) + " does not exist");
            return false;
        }
        return true;
    }
    const auto* s = node.as_string();
    if (s == nullptr) {
        context.diag.error(context.placeOf(node), "a material is named by its name or its position");
        return false;
    }
    // Material names are searched before textures, so a material hides a texture of the same name.
    const auto it = materialNames.find(s->get());
    if (it != materialNames.end()) {
        material = it->second;
        // The position is handed out even for a failed material; false tells the caller not to
        // rely on it.
        return failedMaterials.count(s->get()) == 0;
    }
    MaterialRecord record;
    if (!pictures.texturesNamed(s->get(), record.textureIndices)) {
        reportUnknown(context.placeOf(node), s->get(), "no material or texture named '" + s->get() + "'");
        return false;
    }
    if (record.textureIndices.empty()) {
        return false; // the texture could not be made, which is reported
    }
    record.id = std::int32_t(context.level.materials.size());
    material = record.id;
    // Entering the name lets later uses share the material: with 12 materials present, the first
    // "brick" gets position 12 and the next one finds 12 in the map.
    materialNames.emplace(s->get(), material);
    context.level.materials.push_back(record);
    context.places.materials.push_back(context.placeOf(node));
    context.places.materialNames.push_back(s->get());
    return true;
}

void MaterialTable::readSky(TomlTable& top) {
    const toml::table* table = top.table("sky");
    if (table == nullptr) {
        return;
    }
    TomlTable t(*table, "the sky", context.file, context.diag);
    context.places.sky = t.place();
    context.places.skyGiven = true;
    if (const toml::array* list = t.array("materials")) {
        if (list->size() != 6) {
            context.diag.error(t.placeOf("materials"), "the sky box has six faces: give six materials");
        } else {
            for (std::size_t f = 0; f < 6; ++f) {
                // The result is not tested, so a face that fails does not keep the others from
                // being resolved and reported.
                resolveMaterial(*list->get(f), context.level.skyBoxMaterials[f]);
            }
        }
    } else if (const std::optional<std::string> texture = t.text("texture")) {
        std::vector<std::int32_t> faces;
        if (!pictures.texturesNamed(*texture, faces) || faces.size() != 6) {
            context.diag.error(t.placeOf("texture"), "the sky's texture must have six frames, one per face");
        } else {
            for (std::size_t f = 0; f < 6; ++f) {
                // Each frame gets a material of its own, whereas resolveMaterial puts all the
                // textures of a name into one record.
                MaterialRecord material;
                material.id = std::int32_t(context.level.materials.size());
                material.textureIndices = {faces[f]};
                context.level.skyBoxMaterials[f] = material.id;
                context.level.materials.push_back(material);
                context.places.materials.push_back(t.placeOf("texture"));
                // These names go to the places only, not to the materialNames map that
                // resolveMaterial searches.
                context.places.materialNames.push_back(*texture + "#" + std::to_string(f));
            }
        }
    } else {
        t.missing(t.place(), "the sky needs materials = [six] or a six-frame texture");
    }
    t.finish();
}

} // namespace quarnel::mapc
