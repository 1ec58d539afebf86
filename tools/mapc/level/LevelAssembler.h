// Puts the level together from the plans: the animations, the rooms built into tiles with the
// places of the tiles for messages, and the camera standing in its zone.
#pragma once

#include "mapc/core/CompileContext.h"
#include "mapc/core/LevelPlan.h"
#include "mapc/core/TomlTable.h"
#include "mapc/source/ZoneReader.h"

#include <cstdint>
#include <vector>

namespace quarnel::mapc {

class LevelAssembler {
public:
    explicit LevelAssembler(CompileContext& context);
    virtual ~LevelAssembler() = default;

    // LevelCompiler, before the zones are read: the camera's eye height, which doors are built for.
    static std::int32_t peekEyeHeight(const toml::table& root);
    // LevelCompiler, before building: every [[animations]] table.
    void readAnimations(TomlTable& top);
    // LevelCompiler, after the openings: RoomBuilder's tiles for every zone, and the animations
    // the built doors need that the description did not give.
    void build(const std::vector<ZonePlan>& zones, const std::vector<OpeningPlan>& openings,
               std::int32_t eyeHeight);
    // LevelCompiler, once the zones are built: the [camera] table; [x, z] stands it on the floor.
    void readCamera(TomlTable& top, ZoneReader& zones);

private:
    CompileContext& context;
};

} // namespace quarnel::mapc
