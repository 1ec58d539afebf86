// Reads the [[openings]] between zones: where on the shared wall, how high, and the window or
// door that fills them.
#pragma once

#include "mapc/core/CompileContext.h"
#include "mapc/core/LevelPlan.h"
#include "mapc/core/TomlTable.h"
#include "mapc/source/MaterialTable.h"
#include "mapc/source/ZoneReader.h"

#include <vector>

namespace quarnel::mapc {

class OpeningReader {
public:
    OpeningReader(CompileContext& context, ZoneReader& zones, MaterialTable& materials);
    virtual ~OpeningReader() = default;

    // LevelCompiler, after the zones: every [[openings]] table; those without errors are kept.
    void readOpenings(TomlTable& top);

    const std::vector<OpeningPlan>& plans() const { return openings; }

private:
    // False when the door names a material that does not exist (reported).
    bool readDoor(const toml::node& node, DoorPlan& door);

    CompileContext& context;
    ZoneReader& zones;
    MaterialTable& materials;
    std::vector<OpeningPlan> openings;
};

} // namespace quarnel::mapc
