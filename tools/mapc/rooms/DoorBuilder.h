// Chooses how a door in an opening moves: which of the engine's animation programs slide its
// leaves or lift its gate, and where the leaves hang. RoomBuilder turns the leaves into tiles.
#pragma once

#include "mapc/core/Diagnostics.h"
#include "mapc/core/Geometry.h"
#include "mapc/core/LevelPlan.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quarnel::mapc {

class DoorBuilder {
public:
    // One leaf of a door: a wall piece from `from` to `to` moved by animation kind `kind`.
    struct Leaf {
        V3 from, to;
        std::int32_t kind;
        double offset; // how far behind the wall plane it hangs
        std::int32_t material;
        const char* name; // for messages: "the door", "each of the gate's leaves", ...
    };
    struct Plan {
        std::vector<Leaf> leaves;
        std::vector<std::int32_t> claimed; // kinds the door takes, with their linked partners
    };
    // Whether no other door and nothing in the description uses a kind yet.
    using KindIsFree = std::function<bool(std::int32_t kind)>;

    // eyeHeight: the camera's; a gate must lift above it.
    DoorBuilder(Diagnostics& diagnostics, std::int32_t eyeHeight);
    virtual ~DoorBuilder() = default;

    // RoomBuilder, for an opening with a door in the wall span from end1 to end2 (y = 0): the
    // leaves and the kinds they claim. False after reporting at place why the door cannot move.
    bool plan(const DoorPlan& door, const SourcePlace& place, V3 end1, V3 end2, const KindIsFree& isFree,
              Plan& plan);

private:
    // The span's ends ordered along the wall's axis, its middle and width.
    struct Wall {
        int axis = -1; // 0 for x, 2 for z, -1 slanted
        V3 low, middle, high;
        double width = 0.0;
    };

    bool planSliding(const DoorPlan& door, const SourcePlace& place, const Wall& wall,
                     const KindIsFree& isFree, Plan& plan);
    bool chooseSlidingKinds(const DoorPlan& door, const SourcePlace& place, const Wall& wall,
                            const KindIsFree& isFree, std::int32_t& negative, std::int32_t& positive);
    bool planGate(const DoorPlan& door, const SourcePlace& place, const Wall& wall, Plan& plan);
    bool planGateLeaves(const DoorPlan& door, const SourcePlace& place, const Wall& wall,
                        const std::vector<std::int32_t>& partners, Plan& plan);

    Diagnostics& diagnostics;
    std::int32_t eyeHeight;
};

} // namespace quarnel::mapc
