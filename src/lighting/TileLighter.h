// The point light on one tile's 33 x 33 samples: attenuation by distance and shadows from the other
// tiles of its zone. Each baking thread has one, whose frustum and occluder list are reused from
// tile to tile, so lighting a tile allocates nothing once the list has grown.
#pragma once

#include "lighting/PreparedOccluder.h"
#include "visibility/Frustum.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarnel {

class LightPoint;
class Tile;
class Zone;

class TileLighter {
public:
    // One tile to sample: its zone's lights go over it in list order, each capped at maxByte.
    // casters holds, in zone order, the positions of the zone's tiles that can shadow anything (see
    // castsShadow), so that an occluder search looks at no other tile.
    struct Job {
        const Zone* zone;
        const std::vector<std::uint32_t>* casters;
        std::uint64_t otherCasters; // tiles of the zone besides this one that can cast a shadow
        Tile* tile;
        std::uint8_t maxByte;
    };

    // Room for the occluders of a zone of up to maxTiles tiles.
    explicit TileLighter(std::size_t maxTiles) { occluders.reserve(maxTiles); }

    // Adds what each light of the job's zone gives each sample of its tile, capped at maxByte; the
    // zone's other casters shadow it from lights that cast shadows. Returns the number of
    // occluders the samples were tested against, over all lights.
    std::size_t lightAll(const Job& job);
    // The occluders lightAll would test for the job, counted without lighting or preparing anything.
    std::size_t countOccluders(const Job& job);

    // Whether a tile can block a ray at all: it has three vertices or more and a non-zero area, so
    // a point, a segment or a sliver of coincident corners never costs a shadow test.
    static bool castsShadow(const Tile& tile);

    // The low 8 bits of value truncated toward zero. A value that is not a number or does not fit
    // a 32-bit int (only from hostile levels) gives 0 instead of an undefined conversion.
    static std::uint8_t lowByteOf(double value);

    // Tiles the occluder searches of this lighter have looked at, counted or prepared.
    std::uint64_t tilesLookedAt() const { return lookedAt; }

private:
    // One light of the job's zone on its tile.
    std::size_t light(const Job& job, const LightPoint& light);
    // Fills occluders with the tiles that can lie between the light and the tile (or only counts
    // them, without preparing them, when prepare is false); returns how many there are.
    std::size_t collectOccluders(const Job& job, const Vec& lightPos, bool prepare);

    Frustum frustum;
    std::vector<PreparedOccluder> occluders; // in zone order
    std::uint64_t lookedAt = 0;              // see tilesLookedAt
};

} // namespace quarnel
