// Owns every animation of the level in file order: reads the animations section, starts an
// animation with its linked partners when the camera touches a door, and advances all per frame.
#pragma once

#include "animation/Animation.h"
#include "base/IdIndex.h"
#include "base/SingleInstance.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quarnel {

class DataInputStream;

class AnimationManager : public SingleInstance<AnimationManager> {
public:
    // The engine destroys the manager, and with it every animation and its steps.
    ~AnimationManager() = default;
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    // The map loader, after the sky box: appends one animation per record of the section. Catches and
    // logs every failure itself; the animations read before it stay.
    void load(DataInputStream& stream);
    // Portal traversal, to place a tile: the first animation whose kind is id, or null. Answered
    // by the index that load builds while it covers the list, else by walking the list.
    Animation* find(std::int32_t id) const;
    // The camera's door probe: starts the first animation of kind id and every animation that one links to.
    void trigger(std::int32_t id);
    // The frame driver, once per frame: advances every animation once, in list order.
    void updateAll();
    // Work done by lookups since the manager was made: animations compared by walks, plus one for
    // each lookup the index answered (for tests and benchmarks).
    std::uint64_t lookupSteps() const { return steps; }

    std::vector<std::unique_ptr<Animation>> animations; // in file order

private:
    friend class SingleInstance<AnimationManager>;
    AnimationManager() = default;

    // End of load: names links and tile animation ids that no animation answers to.
    void reportDanglingIds(const DataInputStream& stream) const;
    // Calls start() of every animation whose kind is id.
    void startAll(std::int32_t id);

    IdIndex kindIndex;               // positions in animations by kind; built by load
    mutable std::uint64_t steps = 0; // statistics only
};

} // namespace quarnel
