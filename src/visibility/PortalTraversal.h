// The per-frame portal traversal: from the camera's zone it brings every tile of each zone it reaches
// into view space, keeps the ones that face the eye and lie in the current frustum, and goes on
// through every visible portal with a frustum narrowed to it, collecting the tiles depth first.
#pragma once

#include "geometry/Matrix.h"
#include "visibility/Frustum.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarnel {

class AnimationManager;
class Map;
class Tile;
class Zone;

// What one traversal reads and writes of the frame; the engine hands in its own fields.
struct TraversalFrame {
    const Map& map;
    const AnimationManager* animationManager; // null: no tile is placed by an animation
    const Matrix& translation;                // the frame's view matrices, applied in this order
    const Matrix& yawRotation;
    const Matrix& pitchRotation;
    Matrix& placement;  // scratch for the displacement of an animated tile
    std::int32_t width; // picture size for the portal frusta
    std::int32_t height;
    std::vector<Tile*>& visibleTiles; // output, appended to (the caller empties it)
};

class PortalTraversal {
public:
    // Zone visits per frame allowed for each zone of the map, and the least budget of any map.
    static constexpr std::int32_t VisitsPerZone = 64;
    static constexpr std::int32_t MinVisitBudget = 1024;

    // Tiles a frame may place (bring into view space and test) for each tile of the map, and the
    // least budget of any map: a sound level sees each tile about once a frame, while stacked
    // and fanned-out portals can make one tile a thousand times. A tile placed by an animation
    // counts as two.
    static constexpr std::int64_t TilesPerLevelTile = 8;
    static constexpr std::int64_t MinTileBudget = 8192;
    // The most budget of any level, whatever its tile count: each tile of a level at the loader's
    // cap once, about 75 ms on one core.
    static constexpr std::int64_t MaxTileBudget = 262144;

    PortalTraversal() = default;
    virtual ~PortalTraversal() = default;

    // The frame driver, once per frame after emptying visibleTiles: traverses from zoneId through
    // `frustum`, the view frustum, whose apex is the eye of the facing test. Tiles behind a portal are
    // appended before the portal, after the tiles of its zone that precede it. A portal into a zone
    // already on the chain of zones being looked through is not followed, and no more zones are
    // entered once the frame's visit budget is spent; such portals are still appended. Once the
    // frame's tile budget is spent the traversal stops: the frame has the tiles collected so far.
    void renderZone(const TraversalFrame& frame, std::int32_t zoneId, const Frustum& frustum);

    // The zone visits one frame of this map may make.
    static std::int32_t visitBudget(const Map& map);
    // The tiles one frame of this map may place.
    static std::int64_t tileBudget(const Map& map);

    // Statistics of the last renderZone, for the overlay, benchmarks and tests.
    std::int32_t zoneVisits() const { return visitCount; }
    std::int64_t tilesTested() const { return testedCount; } // an animated tile counts two
    std::int32_t deepestChain() const { return deepest; } // most zones on one chain, the first included
    // Zones compared by the checks whether a portal's zone is on the chain, one per check when
    // the zone's mark answers it.
    std::int64_t chainSteps() const { return chainStepCount; }
    bool budgetExhausted() const { return budgetHit; }
    bool tileBudgetExhausted() const { return tilesCut; } // the traversal stopped early

private:
    // One zone on the chain being traversed.
    struct Visit {
        Zone* zone; // marked onChain while here
        std::int32_t zoneId;
        std::size_t nextTile; // index of the next tile to process
        Tile* portal;         // the portal that led here, appended when the zone is done; null for the first
    };

    // Restores the tile's working vertices, places them by the tile's animation, and brings them
    // into view space. True when an animation placed it.
    static bool moveToView(const TraversalFrame& frame, Tile& tile);
    bool onChain(const Zone* zone);
    // Pushes a visit and marks its zone; pop and unwind take the marks off again.
    void push(const Visit& visit);
    void pop();
    void unwind();

    std::vector<Visit> chain;      // the zones being traversed, the first zone at the front
    std::vector<Frustum> narrowed; // narrowed[k] is the frustum of chain[k], k >= 1; storage kept
    std::int32_t visitCount = 0;
    std::int64_t testedCount = 0;
    std::int64_t chainStepCount = 0;
    std::int32_t deepest = 0;
    bool budgetHit = false;
    bool tilesCut = false;
};

} // namespace quarnel
