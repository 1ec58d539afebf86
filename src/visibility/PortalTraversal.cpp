// The traversal runs depth first over an explicit chain of zones rather than on the call stack, so a
// hostile level cannot overflow the stack, and the chain and the portal frusta keep their storage.
#include "visibility/PortalTraversal.h"

#include "animation/AnimationManager.h"
#include "base/Logging.h"
#include "world/Map.h"
#include "world/Tile.h"
#include "world/Zone.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace quarnel {

std::int32_t PortalTraversal::visitBudget(const Map& map) {
    std::int64_t budget =
        static_cast<std::int64_t>(VisitsPerZone) * static_cast<std::int64_t>(map.zones.size());
    budget = std::clamp<std::int64_t>(budget, MinVisitBudget, std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(budget);
}

std::int64_t PortalTraversal::tileBudget(const Map& map) {
    return std::clamp(map.tileCount() * TilesPerLevelTile, MinTileBudget, MaxTileBudget);
}

bool PortalTraversal::moveToView(const TraversalFrame& frame, Tile& tile) {
    tile.resetWork();
    const Animation* animation = nullptr;
    if (tile.animationId != -1 && frame.animationManager != nullptr) {
        animation = frame.animationManager->find(tile.animationId);
    }
    if (animation != nullptr) {
        Matrix shift;
        Matrix rx;
        Matrix ry;
        Matrix rz;
        rx.rotationX(animation->angles[0]);
        ry.rotationY(animation->angles[1]);
        rz.rotationZ(animation->angles[2]);
        Vec pivot(animation->pivot);
        pivot.negate();
        shift.setTranslation(pivot);
        tile.transformWork(shift);
        tile.transformWork(rx);
        tile.transformWork(ry);
        tile.transformWork(rz);
        shift.identity();
        shift.setTranslation(animation->pivot);
        tile.transformWork(shift);
        frame.placement.identity();
        frame.placement.setTranslation(animation->displacement);
        tile.transformWork(frame.placement);
    }
    tile.transformWork3(frame.translation, frame.yawRotation, frame.pitchRotation);
    return animation != nullptr;
}

bool PortalTraversal::onChain(const Zone* zone) {
    ++chainStepCount;
    return zone->onChain;
}

void PortalTraversal::push(const Visit& visit) {
    visit.zone->onChain = true;
    chain.push_back(visit);
}

void PortalTraversal::pop() {
    chain.back().zone->onChain = false;
    chain.pop_back();
}

void PortalTraversal::unwind() {
    while (!chain.empty()) {
        pop();
    }
}

void PortalTraversal::renderZone(const TraversalFrame& frame, std::int32_t zoneId, const Frustum& frustum) {
    unwind();
    visitCount = 0;
    testedCount = 0;
    chainStepCount = 0;
    deepest = 0;
    budgetHit = false;
    tilesCut = false;

    Zone* first = frame.map.findZone(zoneId);
    if (first == nullptr) {
        return;
    }
    const std::int32_t budget = visitBudget(frame.map);
    const std::int64_t tiles = tileBudget(frame.map);
    const Vec apex(frustum.apex);
    push(Visit{first, zoneId, 0, nullptr});
    visitCount = 1;
    deepest = 1;

    while (!chain.empty()) {
        const std::size_t level = chain.size() - 1;
        Visit& visit = chain.back();
        // The tile count is read afresh for every tile.
        if (visit.nextTile >= visit.zone->tiles.size()) {
            Tile* portal = visit.portal;
            pop();
            if (portal != nullptr) {
                frame.visibleTiles.push_back(portal);
            }
            continue;
        }
        if (testedCount >= tiles) {
            tilesCut = true;
            unwind();
            break;
        }
        Tile& tile = *visit.zone->tiles[visit.nextTile];
        ++visit.nextTile;
        // A tile placed by its animation takes twice the transforms, and counts twice.
        testedCount += moveToView(frame, tile) ? 2 : 1;
        // Tiles are seen from the behind side of their plane; on the plane still counts as facing.
        if (tile.classify(apex) == PlaneSide::Front) {
            continue;
        }
        const Frustum& current = level == 0 ? frustum : narrowed[level];
        if (!current.isTileVisible(tile)) {
            continue;
        }
        if (visit.zoneId != -1 && tile.kind == TileKind::Portal) {
            current.clipTile(tile);
            // A zone already on the chain was traversed there through a wider frustum than this
            // portal's: going in again could only repeat tiles and portals collected then. Refusing
            // it ends every cycle of portals, narrowing or not, and bounds the chain by the zone count.
            Zone* target = frame.map.findZone(tile.targetZone);
            bool follow = target != nullptr && !onChain(target);
            if (follow && visitCount >= budget) {
                follow = false;
                if (!budgetHit) {
                    budgetHit = true;
                    Logging* log = Logging::instance();
                    if (log != nullptr && log->isDebugEnabled()) {
                        char message[80];
                        std::snprintf(message, sizeof message,
                                      "Portal traversal stopped after %d zone visits",
                                      static_cast<int>(visitCount));
                        log->debug(message);
                    }
                }
            }
            if (follow) {
                const std::size_t next = level + 1;
                if (narrowed.size() <= next) {
                    narrowed.resize(next + 1);
                }
                Frustum& through = narrowed[next];
                through = Frustum(frame.width, frame.height);
                through.fromPortal(tile);
                // visit and current may move with the push; neither is used past this point.
                push(Visit{target, tile.targetZone, 0, &tile});
                ++visitCount;
                deepest = std::max(deepest, static_cast<std::int32_t>(chain.size()));
                continue;
            }
        }
        frame.visibleTiles.push_back(&tile);
    }
}

} // namespace quarnel
