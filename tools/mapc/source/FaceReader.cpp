/*
 * Turns a description's value for a face into a FacePlan, with MaterialTable resolving the
 * material. A material that cannot be resolved does not stop the reading; it sets the face's
 * unresolved flag. What a face held before the call matters, because several options keep their
 * old value when the description leaves them out.
 */
#include "mapc/source/FaceReader.h"

#include <map>
#include <string>

namespace quarnel::mapc {

FaceReader::FaceReader(CompileContext& compile, MaterialTable& materialTable)
    : context(compile), materials(materialTable) {}

// Numbers are passed on without a check against the named modes. Anything else unknown is reported
// and yields 0, the same as "none".
std::int32_t FaceReader::shiftOf(const toml::node& node) {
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

// The result says whether the key is present, not whether its material could be resolved.
bool FaceReader::read(TomlTable& owner, const std::string& key, FacePlan& face) {
    const toml::node* node = owner.node(key);
    if (node == nullptr) {
        return false;
    }
    face.place = context.placeOf(*node);
    if (const toml::table* table = node->as_table()) {
        TomlTable t(*table, "'" + key + "' of " + owner.name(), context.file, context.diag);
        if (const toml::node* material = t.node("material")) {
            face.unresolved = !materials.resolveMaterial(*material, face.material);
        } else {
            t.missing(t.place(), "'" + key + "' needs a material");
            face.unresolved = true;
        }
        if (const toml::node* shift = t.node("shift")) {
            face.shift = shiftOf(*shift);
        }
        // In the table form, flips left out are reset to false, while a shift left out keeps the
        // face's earlier value.
        face.flipU = t.flag("flip_u").value_or(false);
        face.flipV = t.flag("flip_v").value_or(false);
        t.finish();
    } else {
        // A bare material leaves shift and flips alone, so a face copied from another one keeps
        // them.
        face.unresolved = !materials.resolveMaterial(*node, face.material);
    }
    return true;
}

void FaceReader::readOptions(TomlTable& t, FacePlan& face) {
    // Options left out keep what read has set, so this has to run after read.
    if (const toml::node* shift = t.node("shift")) {
        face.shift = shiftOf(*shift);
    }
    face.flipU = t.flag("flip_u").value_or(face.flipU);
    face.flipV = t.flag("flip_v").value_or(face.flipV);
}

// Copies the material and its unresolved flag, but not the wall's shift or flips. The zone's wall
// faces must already be read; without any, the face is a default one.
FacePlan FaceReader::wallFaceOf(const ZonePlan& zone) {
    FacePlan face;
    if (!zone.wallFaces.empty()) {
        face.material = zone.wallFaces[0].material;
        face.unresolved = zone.wallFaces[0].unresolved;
    }
    return face;
}

} // namespace quarnel::mapc
