// Reads how a face is painted: a material by name or position, or a table with the material and
// its texture shift and flips; shared by the readers of rooms and of the fixtures inside them.
#pragma once

#include "mapc/core/CompileContext.h"
#include "mapc/core/LevelPlan.h"
#include "mapc/core/TomlTable.h"
#include "mapc/source/MaterialTable.h"

#include <cstdint>
#include <string>

namespace quarnel::mapc {

class FaceReader {
public:
    FaceReader(CompileContext& context, MaterialTable& materials);
    virtual ~FaceReader() = default;

    // The face under key of owner: a material name or position, or a table {material, shift,
    // flip_u, flip_v}. False when owner has no such key (face is left as it was).
    bool read(TomlTable& owner, const std::string& key, FacePlan& face);
    // Face options written beside a material in the same table (decals): shift, flip_u, flip_v.
    void readOptions(TomlTable& t, FacePlan& face);
    // What a block or stairs are made of unless they say: the room's first wall's material.
    static FacePlan wallFaceOf(const ZonePlan& zone);

    // A texture-shift mode: "none", "left", "right", "up" or a mode number.
    std::int32_t shiftOf(const toml::node& node);

private:
    CompileContext& context;
    MaterialTable& materials;
};

} // namespace quarnel::mapc
