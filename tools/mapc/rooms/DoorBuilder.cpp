/*
 * Turns a door and its wall span into leaves, each paired with an animation kind, plus the list of
 * kinds the door claims. The span is first normalised into a Wall, whose axis and ordered ends the
 * later steps rely on, and the door's type then selects the sliding or the gate path. Both paths
 * read displacements from AnimationKinds, so a leaf is matched to a program by how far and which
 * way it really moves. Failures are reported through the diagnostics and end in false, at which
 * point the plan may already hold some leaves.
 */
#include "mapc/rooms/DoorBuilder.h"

#include "mapc/rooms/AnimationKinds.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace quarnel::mapc {
namespace {

// Absorbs rounding when a travel is compared with a width computed from the wall's ends, so a leaf
// exactly as wide as its travel still passes.
constexpr double Tolerance = 1e-6;
// How far behind the wall plane door leaves hang, so that they slide out of sight behind the wall.
constexpr double LeafOffset = 1.0;
// The highest animation kind looked at when choosing door programs.
constexpr std::int32_t HighestKind = 64;
// Leaf::name is a bare pointer, so the names are literals that outlive every plan.
constexpr const char* SlidingLeaf = "each of the door's leaves";
constexpr const char* GateLeaf = "each of the gate's leaves";

// The axis (0 for x, 2 for z) a horizontal direction runs along, or -1 for a slanted one.
int axisOf(V3 direction) {
    // For a unit vector this accepts a deviation of about 0.8 degrees from the axis.
    if (std::fabs(direction.x) > 0.9999) {
        return 0;
    }
    if (std::fabs(direction.z) > 0.9999) {
        return 2;
    }
    return -1;
}

// Any axis other than 0 or 1 reads z, including the -1 of a slanted wall, so callers must rule
// that out first.
double component(V3 v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Whether a kind's first move runs purely along the axis; travel gets its signed length.
bool movesAlong(const AnimationKinds::Kind& kind, int axis, double& travel) {
    // The comparisons with zero are exact: a program with the slightest drift across the axis does
    // not count as sliding along it.
    const double along = component(kind.open, axis);
    double across = 0.0;
    for (int a = 0; a < 3; ++a) {
        if (a != axis) {
            across += std::fabs(component(kind.open, a));
        }
    }
    // Written even when the result is false, so the value means something only after a true
    // return.
    travel = along;
    return kind.known && !kind.turns && along != 0.0 && across == 0.0;
}

// Sliding pairs of the program table along an axis: (kind moving to -axis, kind moving to +axis).
std::vector<std::pair<std::int32_t, std::int32_t>> pairsAlong(int along) {
    // Starting only from kinds that move to -axis finds each pair once. If kind 5 moves -64 and
    // links to 6, and 6 moves +64 and links to 5, the result is (5, 6); k = 6 is skipped for its
    // positive travel.
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (std::int32_t k = 1; k <= HighestKind; ++k) {
        const AnimationKinds::Kind kind = AnimationKinds::describe(k);
        double travel = 0.0;
        if (!movesAlong(kind, along, travel) || travel >= 0.0 || kind.links.size() != 1) {
            continue;
        }
        // The link must be mutual and exclusive, so that starting either kind moves both halves
        // and nothing else.
        const std::int32_t partner = kind.links[0];
        const AnimationKinds::Kind other = AnimationKinds::describe(partner);
        double back = 0.0;
        if (movesAlong(other, along, back) && back > 0.0 && other.links.size() == 1 && other.links[0] == k) {
            pairs.push_back({k, partner});
        }
    }
    return pairs;
}

// Zero doubles as "does not slide along this axis", because movesAlong rejects programs without
// travel.
double travelOf(std::int32_t kind, int along) {
    double travel = 0.0;
    return movesAlong(AnimationKinds::describe(kind), along, travel) ? travel : 0.0;
}

} // namespace

// The diagnostics are kept by reference and must outlive the builder.
DoorBuilder::DoorBuilder(Diagnostics& diag, std::int32_t eye) : diagnostics(diag), eyeHeight(eye) {}

bool DoorBuilder::plan(const DoorPlan& door, const SourcePlace& place, V3 end1, V3 end2,
                       const KindIsFree& isFree, Plan& plan) {
    Wall wall;
    wall.axis = axisOf(normalized(end2 - end1));
    wall.low = end1;
    wall.high = end2;
    // Orders the ends so that the low half belongs to the kind moving to -axis. Ends at x = 128
    // and x = 0 are swapped; a slanted wall has no such order and keeps its ends as given.
    if (wall.axis >= 0 && component(wall.low, wall.axis) > component(wall.high, wall.axis)) {
        std::swap(wall.low, wall.high);
    }
    wall.middle = (wall.low + wall.high) * 0.5;
    wall.width = length(wall.high - wall.low);
    if (door.type == DoorType::Sliding || door.type == DoorType::Single) {
        return planSliding(door, place, wall, isFree, plan);
    }
    if (door.type == DoorType::Gate) {
        return planGate(door, place, wall, plan);
    }
    // Other door types have nothing to move: the plan stays untouched and this counts as success.
    return true;
}

bool DoorBuilder::planSliding(const DoorPlan& door, const SourcePlace& place, const Wall& wall,
                              const KindIsFree& isFree, Plan& plan) {
    if (wall.axis < 0) {
        diagnostics.error(place, "sliding doors need a wall along x or z; this one runs slanted");
        return false;
    }
    std::int32_t negative = -1, positive = -1;
    if (!chooseSlidingKinds(door, place, wall, isFree, negative, positive)) {
        return false;
    }
    // Each half slides towards its own end of the wall, away from the middle. A single door has
    // exactly one of the two kinds set.
    if (door.type == DoorType::Sliding) {
        plan.leaves.push_back({wall.low, wall.middle, negative, LeafOffset, door.material, SlidingLeaf});
        plan.leaves.push_back({wall.middle, wall.high, positive, LeafOffset, door.material, SlidingLeaf});
    } else {
        plan.leaves.push_back({wall.low, wall.high, negative >= 0 ? negative : positive, LeafOffset,
                               door.material, "the door"});
    }
    // Kinds named by the door have not been measured against the width yet. In a wall 128 wide
    // each leaf of a pair is 64, so a kind that travels 48 is refused here.
    for (const Leaf& leaf : plan.leaves) {
        const double travel = std::fabs(travelOf(leaf.kind, wall.axis));
        if (travel < length(leaf.to - leaf.from) - Tolerance) {
            diagnostics.error(place, "a door leaf " + number(length(leaf.to - leaf.from)) +
                                         " wide slides only " + number(travel) + " (animation kind " +
                                         std::to_string(leaf.kind) + ") and would stay in the opening");
            return false;
        }
    }
    // Both kinds of a pair are claimed, so no other door picks the partner of a single leaf.
    plan.claimed = door.kinds.empty() ? std::vector<std::int32_t>{} : door.kinds;
    // Adds without duplicates, since the leaves' kinds may already be among the named ones. A
    // single leaf on kind 5 linked to 6 claims both.
    for (const Leaf& leaf : plan.leaves) {
        if (std::find(plan.claimed.begin(), plan.claimed.end(), leaf.kind) == plan.claimed.end()) {
            plan.claimed.push_back(leaf.kind);
        }
        for (std::int32_t partner : AnimationKinds::describe(leaf.kind).links) {
            if (std::find(plan.claimed.begin(), plan.claimed.end(), partner) == plan.claimed.end()) {
                plan.claimed.push_back(partner);
            }
        }
    }
    return true;
}

// The kinds the door names, or the first free pair of programs that slides far enough.
bool DoorBuilder::chooseSlidingKinds(const DoorPlan& door, const SourcePlace& place, const Wall& wall,
                                     const KindIsFree& isFree, std::int32_t& negative,
                                     std::int32_t& positive) {
    const int axis = wall.axis;
    const char* axisName = axis == 0 ? "x" : "z";
    // Each leaf of a pair clears half the opening, a single one all of it: 64 or 128 for a wall
    // 128 wide.
    const double need = door.type == DoorType::Sliding ? wall.width / 2.0 : wall.width;
    // Named kinds are used without asking isFree; only the search below does.
    if (!door.kinds.empty()) {
        for (std::int32_t kind : door.kinds) {
            const double travel = travelOf(kind, axis);
            if (travel == 0.0) {
                diagnostics.error(place, "animation kind " + std::to_string(kind) + " does not slide along " +
                                             axisName + ", the direction of this wall");
                return false;
            }
            (travel < 0.0 ? negative : positive) = kind;
        }
        const std::size_t wanted = door.type == DoorType::Sliding ? 2 : 1;
        // Two kinds sliding the same way overwrite each other above and leave the other direction
        // at -1, which is caught here.
        if (door.kinds.size() != wanted || (wanted == 2 && (negative < 0 || positive < 0))) {
            diagnostics.error(place, wanted == 2 ? "a sliding pair needs two animation kinds, one sliding "
                                                   "each way along the wall"
                                                 : "a single door needs one animation kind");
            return false;
        }
        return true;
    }
    // The first fit in ascending order of kind wins. Both kinds must be free even for a single
    // door, because its partner starts along with it.
    for (const auto& [neg, pos] : pairsAlong(axis)) {
        if (isFree(neg) && isFree(pos) && -travelOf(neg, axis) >= need - Tolerance &&
            travelOf(pos, axis) >= need - Tolerance) {
            negative = neg;
            positive = pos;
            break;
        }
    }
    if (negative < 0) {
        diagnostics.error(place, "no free door program slides " + number(need) + " along " + axisName +
                                     "; every sliding program of that length moves another door already");
        return false;
    }
    // Keeps the kind for the wanted direction: negative when towards is below zero, positive
    // otherwise, zero included.
    if (door.type == DoorType::Single) {
        (door.towards < 0.0 ? positive : negative) = -1;
    }
    return true;
}

bool DoorBuilder::planGate(const DoorPlan& door, const SourcePlace& place, const Wall& wall, Plan& plan) {
    std::int32_t lift = -1;
    double rise = 0.0;
    // The lowest kind that moves straight up is taken, so every gate gets the same lift.
    for (std::int32_t k = 1; k <= HighestKind && lift < 0; ++k) {
        double travel = 0.0;
        if (movesAlong(AnimationKinds::describe(k), 1, travel) && travel > 0.0) {
            lift = k;
            rise = travel;
        }
    }
    if (lift < 0) {
        diagnostics.error(place, "the engine has no program that lifts a gate");
        return false;
    }
    // The rise must exceed the eye height by more than one unit: with an eye at 48, a rise of 49
    // is refused and 50 passes.
    if (rise <= double(eyeHeight) + 1.0) {
        diagnostics.error(place, "the gate lifts only " + number(rise) +
                                     " and would stay in the way of an eye " + std::to_string(eyeHeight) +
                                     " above the floor");
        return false;
    }
    plan.leaves.push_back({wall.low, wall.high, lift, LeafOffset, door.material, "the gate"});
    plan.claimed.push_back(lift);
    // The partners are claimed even when the gate has no leaves of its own, because the lift
    // starts them anyway.
    const std::vector<std::int32_t> partners = AnimationKinds::describe(lift).links;
    plan.claimed.insert(plan.claimed.end(), partners.begin(), partners.end());
    if (door.leafMaterial >= 0) {
        return planGateLeaves(door, place, wall, partners, plan);
    }
    return true;
}

// The leaves that slide aside as the gate lifts, moved by the lift's partners.
bool DoorBuilder::planGateLeaves(const DoorPlan& door, const SourcePlace& place, const Wall& wall,
                                 const std::vector<std::int32_t>& partners, Plan& plan) {
    const int axis = wall.axis;
    std::int32_t negative = -1, positive = -1;
    // On a slanted wall both kinds stay -1 and the error below reports it.
    for (std::int32_t partner : partners) {
        if (axis < 0) {
            break;
        }
        const double travel = travelOf(partner, axis);
        if (travel < 0.0) {
            negative = partner;
        } else if (travel > 0.0) {
            positive = partner;
        }
    }
    if (negative < 0 || positive < 0) {
        diagnostics.error(place, "the leaves that open with the gate slide along the other axis; put "
                                 "this gate in a wall that runs along it");
        return false;
    }
    // Each leaf covers half the opening, so an opening 128 wide needs 64 of travel from both
    // partners.
    for (std::int32_t kind : {negative, positive}) {
        if (std::fabs(travelOf(kind, axis)) < wall.width / 2.0 - Tolerance) {
            diagnostics.error(place, "the gate's leaves slide only " +
                                         number(std::fabs(travelOf(kind, axis))) +
                                         " each; the opening may be at most twice that wide");
            return false;
        }
    }
    // Twice the offset hangs these leaves behind the gate, which uses one, so the two never share
    // a plane.
    plan.leaves.push_back({wall.low, wall.middle, negative, 2.0 * LeafOffset, door.leafMaterial, GateLeaf});
    plan.leaves.push_back({wall.middle, wall.high, positive, 2.0 * LeafOffset, door.leafMaterial, GateLeaf});
    return true;
}

} // namespace quarnel::mapc
