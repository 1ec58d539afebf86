/*
 * Flattens the floor tiles of each zone into polygons in the x-z plane, then adds up the shared
 * area for each pair of zones whose height ranges overlap. Comparing tile by tile costs the
 * product of the two tile counts, so one counter over the whole run caps the work.
 */
#include "mapinfo/FloorOverlaps.h"

#include "mapc/Compiler.h"
#include "mapinfo/PlanDrawer.h"
#include "world/Map.h"
#include "world/Tile.h"
#include "world/Zone.h"

#include <algorithm>
#include <utility>

namespace quarnel::tools {

std::vector<std::string> FloorOverlaps::find(const Map& map, std::int64_t maxPairs) {
    std::vector<std::string> found;
    // Each zone's floor tiles in plan, counter-clockwise, and its heights.
    struct Floors {
        std::vector<std::vector<mapc::V2>> tiles;
        std::pair<float, float> heights;
    };
    std::vector<Floors> zones;
    for (const auto& zone : map.zones) {
        Floors floors{{}, PlanDrawer::heightRange(*zone)};
        for (const auto& tile : zone->tiles) {
            if (!PlanDrawer::isFloor(*tile)) {
                continue;
            }
            std::vector<mapc::V2> corners;
            double twiceArea = 0.0;
            // The shoelace sum gives twice the signed area: corners (0,0), (4,0), (4,4), (0,4) in
            // x and z give 32 for an area of 16. A negative sum means clockwise corners, which are
            // reversed so that sharedArea gets one winding throughout.
            for (int i = 0; i < tile->vertexCount; ++i) {
                const Vertex& v = tile->vertices[static_cast<std::size_t>(i)];
                const Vertex& w = tile->vertices[static_cast<std::size_t>((i + 1) % tile->vertexCount)];
                corners.push_back({v.x, v.z});
                twiceArea += static_cast<double>(v.x) * w.z - static_cast<double>(w.x) * v.z;
            }
            if (twiceArea < 0.0) {
                std::reverse(corners.begin(), corners.end());
            }
            floors.tiles.push_back(std::move(corners));
        }
        zones.push_back(std::move(floors));
    }
    std::int64_t pairs = 0; // tile pairs compared, within the cap
    for (std::size_t b = 0; b < zones.size(); ++b) {
        // With a below b, each pair of zones is met once and no zone meets itself.
        for (std::size_t a = 0; a < b; ++a) {
            const auto [lowA, highA] = zones[a].heights;
            const auto [lowB, highB] = zones[b].heights;
            // Strictly greater: a room from 0 to 256 and one from 256 to 512 only touch, and are
            // skipped.
            if (!(std::min(highA, highB) > std::max(lowA, lowB))) {
                continue; // one above the other
            }
            double shared = 0.0;
            for (const auto& tileA : zones[a].tiles) {
                for (const auto& tileB : zones[b].tiles) {
                    // The area gathered so far for the current pair is dropped; overlaps found
                    // earlier stay in the result.
                    if (++pairs > maxPairs) {
                        found.push_back("the overlap check stopped after " + std::to_string(maxPairs) +
                                        " pairs of floor tiles");
                        return found;
                    }
                    shared += mapc::LayoutChecker::sharedArea(tileA, tileB);
                }
            }
            // Smaller sums are passed over, so slivers along a shared wall give no message.
            if (shared >= 1.0) {
                found.push_back("zone " + std::to_string(map.zones[b]->id) + " overlaps zone " +
                                std::to_string(map.zones[a]->id) + " by " + mapc::number(shared) +
                                " square units of floor; rooms may share a wall, not space");
            }
        }
    }
    return found;
}

} // namespace quarnel::tools
