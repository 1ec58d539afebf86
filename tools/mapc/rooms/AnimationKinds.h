// What the engine's built-in animation programs do, as the compiler needs it to place doors and
// check animated tiles: read from the engine's own program table, so the two never disagree.
#pragma once

#include "mapc/core/Geometry.h"

#include <cstdint>
#include <vector>

namespace quarnel::mapc {

class AnimationKinds {
public:
    virtual ~AnimationKinds() = default;

    struct Kind {
        bool known = false;              // the program table has the kind
        V3 open;                         // displacement at the end of its first move, where it waits
        std::vector<std::int32_t> links; // animations started together with it
        bool looping = false;
        bool turns = false; // it has angle steps
        V3 pivot;           // centre of its turns
    };

    // RoomBuilder and the checks of the compiler.
    static Kind describe(std::int32_t kind);
};

} // namespace quarnel::mapc
