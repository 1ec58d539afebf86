// Reading, triggering, lookup and the per-frame advance of the level's animations.
#include "animation/AnimationManager.h"

#include "base/Logging.h"
#include "io/DataInputStream.h"
#include "io/GuardedReader.h"
#include "io/LevelFormat.h"
#include "io/RecordCaps.h"
#include "world/Map.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace quarnel {

namespace {
constexpr GuardedReader reader("AnimationManager::load");
constexpr std::int64_t recordBytes = LevelFormat::animationRecordBytes;
} // namespace

// Appends the records to animations, indexes them by kind, then checks the ids that links and
// tiles refer to. Since that check also looks at the tiles, the map has to be filled before this
// call for their ids to be covered.
void AnimationManager::load(DataInputStream& stream) {
    reader.run([&] {
        std::int32_t count = stream.readInt();
        if (count < 0) {
            reader.problem(stream,
                           "negative animation count " + std::to_string(count) + "; no animations read");
            count = 0;
        }
        // Records past the end of the input would each fail at once; read only those that begin in it.
        std::int64_t available = (stream.remaining() + recordBytes - 1) / recordBytes;
        // The division above rounds up, so a record cut off by the end of the input still counts.
        // If records took 32 bytes, 70 bytes left would give (70 + 31) / 32 = 3, the third one
        // partial.
        if (count > available) {
            reader.shortfall(stream, "animation count " + std::to_string(count) + " exceeds the " +
                                         std::to_string(stream.remaining()) + " bytes left; reading " +
                                         std::to_string(available) + " records");
            // The cast cannot overflow, because available is smaller than a 32-bit count here.
            count = static_cast<std::int32_t>(available);
        }
        for (std::int32_t i = 0; i < count; ++i) {
            auto animation = std::make_unique<Animation>();
            animation->load(stream);
            // The cap is asked only after the record has been read, so a refused animation is
            // dropped while the stream still stands at the next record.
            if (RecordCaps::admitCurrent(RecordCaps::Kind::Animation)) {
                animations.push_back(std::move(animation));
            }
        }
    });
    // The index holds positions in animations, so it is built once the vector is complete and
    // before the check below, which calls find for each link.
    kindIndex.build(animations.size(), [this](std::size_t i) { return animations[i]->kind; });
    reportDanglingIds(stream);
}

void AnimationManager::reportDanglingIds(const DataInputStream& stream) const {
    std::set<std::pair<std::int32_t, std::int32_t>> brokenLinks; // (kind, link), reported once each
    for (const std::unique_ptr<Animation>& animation : animations) {
        // Keeps the loop inside the fixed links array: a linkCount of 12 is taken as 10, a
        // negative one as 0.
        std::int32_t used = std::clamp(animation->linkCount, 0, Animation::maxLinks);
        for (std::int32_t i = 0; i < used; ++i) {
            if (find(animation->links[i]) == nullptr &&
                brokenLinks.insert({animation->kind, animation->links[i]}).second) {
                reader.problem(stream, "animation " + std::to_string(animation->kind) +
                                           " links to animation " + std::to_string(animation->links[i]) +
                                           ", which the level does not hold");
            }
        }
    }
    if (!Map::exists()) {
        return;
    }
    std::set<std::int32_t> missing; // reported once per id, however many tiles name it
    for (const std::unique_ptr<Zone>& zone : Map::instance()->zones) {
        for (const std::unique_ptr<Tile>& tile : zone->tiles) {
            // An animationId of -1 marks a tile without an animation, so it is not reported.
            if (tile->animationId != -1 && find(tile->animationId) == nullptr) {
                missing.insert(tile->animationId);
            }
        }
    }
    for (std::int32_t id : missing) {
        reader.problem(stream, "tiles name animation " + std::to_string(id) +
                                   ", which the level does not hold; they stay unplaced");
    }
}

// Kinds need not be unique; the scan returns the first match in load order. steps grows by one per
// indexed lookup, or by one per animation the scan looks at.
Animation* AnimationManager::find(std::int32_t id) const {
    if (kindIndex.covers(animations.size())) {
        ++steps;
        const std::int64_t position = kindIndex.first(id);
        return position < 0 ? nullptr : animations[static_cast<std::size_t>(position)].get();
    }
    for (const std::unique_ptr<Animation>& animation : animations) {
        ++steps;
        if (animation->kind == id) {
            return animation.get();
        }
    }
    return nullptr;
}

// Starts only the first animation of this kind, but every animation of each linked kind. An
// unknown id does nothing.
void AnimationManager::trigger(std::int32_t id) {
    Animation* first = find(id);
    if (first == nullptr) {
        return;
    }
    first->start();
    // One level of links only, so links that name each other cannot make this loop.
    std::int32_t used = std::clamp(first->linkCount, 0, Animation::maxLinks);
    for (std::int32_t i = 0; i < used; ++i) {
        startAll(first->links[i]);
    }
}

void AnimationManager::startAll(std::int32_t id) {
    if (kindIndex.covers(animations.size())) {
        ++steps;
        kindIndex.forEach(id, [this](std::size_t position) { animations[position]->start(); });
        return;
    }
    for (const std::unique_ptr<Animation>& animation : animations) {
        ++steps;
        if (animation->kind == id) {
            animation->start();
        }
    }
}

// trigger only starts programs; their channels advance here, in load order, one step update per
// call.
void AnimationManager::updateAll() {
    for (const std::unique_ptr<Animation>& animation : animations) {
        animation->update();
    }
}

} // namespace quarnel
