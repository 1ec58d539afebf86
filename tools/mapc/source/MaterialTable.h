// The level's materials: the [[materials]] tables, the names by which rooms, doors and the sky
// refer to them, and materials made on the spot for a texture named where a material is wanted.
#pragma once

#include "mapc/core/CompileContext.h"
#include "mapc/core/TomlTable.h"
#include "mapc/pictures/PictureReader.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace quarnel::mapc {

class MaterialTable {
public:
    // pictures must have read the textures before the materials are read.
    MaterialTable(CompileContext& context, PictureReader& pictures);
    virtual ~MaterialTable() = default;

    // LevelCompiler, after the textures: every [[materials]] table, in order.
    void readMaterials(TomlTable& top);
    // The readers of zones, openings and the sky; a texture's name gives a material of its own.
    // False when there is none; the cause is reported once, where it lies.
    bool resolveMaterial(const toml::node& node, std::int32_t& material);
    // LevelCompiler, after the camera: the [sky] table, six materials or one six-frame texture.
    void readSky(TomlTable& top);

private:
    CompileContext& context;
    PictureReader& pictures;
    // A name that names nothing: reported where it is first used, and only there.
    void reportUnknown(const SourcePlace& place, const std::string& name, const std::string& message);

    std::map<std::string, std::int32_t> materialNames;
    std::set<std::string> failedMaterials; // show a texture that could not be made (reported)
    std::set<std::string> unknownNames;    // reported already
};

} // namespace quarnel::mapc
