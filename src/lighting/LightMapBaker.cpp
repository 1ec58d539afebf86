// The light-map bake: levels and cleared grids zone by zone, then the tiles within the work budget
// sampled on several threads (TileLighter), then the samples stretched bilinearly to the size of
// each tile's texture within the byte budget.
#include "lighting/LightMapBaker.h"

#include "base/Logging.h"
#include "base/Processors.h"
#include "lighting/BakeBudget.h"
#include "lighting/BakeThreads.h"
#include "lighting/LightMap.h"
#include "lighting/LightPoint.h"
#include "lighting/MaterialManager.h"
#include "lighting/Texture.h"
#include "lighting/TileLighter.h"
#include "world/Map.h"
#include "world/Tile.h"
#include "world/Zone.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quarnel {

namespace {

// Settings and report are plain file-level state without a lock, so the setters and lastReport
// belong on the baking thread or outside a running bake.
std::size_t lightMapBudget = LightMapBaker::DefaultLightMapBudget; // see setLightMapBudget
std::uint64_t workBudget = LightMapBaker::DefaultWorkBudget;       // see setWorkBudget
LightMapBaker::BakeReport lastBake;                                // see lastReport

constexpr int Cells = LightMapBaker::CellsPerSide;

int configuredThreads = 0; // setThreadCount; 0 = environment or hardware

LightMapBaker::Progress progressObserver; // setProgress

// One light map to stretch, with the size of its texture.
struct StretchJob {
    // Borrowed from the zone that owns it. Each tile gets at most one job, so threads can replace
    // light maps without a lock.
    Tile* tile;
    int width;
    int height;
};

// The stretch needs no scratch.
struct NoScratch {
    // BakeThreads::run builds every thread's scratch from a tile count, so the type needs this
    // constructor even though it ignores the number.
    explicit NoScratch(std::size_t) {}
};

// The grid sample nearest to texel position x of a texture extent long (0 to 32).
int nearestSample(int x, int extent) {
    // Rounds x * 32 / extent to the nearest whole sample in integers, halves upwards: x 1 of
    // extent 20 is 1.6 exactly and gives (64 + 20) / 40 = 2. The extent must be above 0, which
    // holds because both callers sit in loops bounded by it.
    const long long scaled = (2LL * x * Cells + extent) / (2LL * extent);
    return static_cast<int>(std::min<long long>(scaled, Cells));
}

} // namespace

float LightMapBaker::computeDirectionalLevel(const Zone& zone, const Tile& tile) {
    float k = tile.normal.dot(zone.lightDirection);
    // Written as a negated comparison so that a NaN, which fails every ordering test, also ends up
    // as 0; k < 0.0f would let it through.
    if (!(k >= 0.0f)) {
        k = 0.0f;
    }
    float level = k * zone.directionalWeight;
    // The dot product can exceed 1 through rounding or vectors that are not unit length, and this
    // keeps such a tile from outshining the zone's weight.
    if (level > zone.directionalWeight) {
        level = zone.directionalWeight;
    }
    return level;
}

std::uint8_t LightMapBaker::maxByteFor(float pointWeight) {
    // The result wraps rather than saturates: a weight of 0.5 gives 127, 1.0 gives 255, but 1.5
    // gives 382, whose low byte is 126.
    return TileLighter::lowByteOf(static_cast<double>(pointWeight) * 255.0);
}

void LightMapBaker::buildLightMap(Tile& tile) {
    const MaterialManager* materials = MaterialManager::instance();
    const Texture* texture = materials != nullptr ? materials->getTexture(tile.materialId) : nullptr;
    // Returns with the tile's present light map untouched; calcLightMaps has already reset it by
    // the time it stretches.
    if (texture == nullptr) {
        return;
    }
    buildLightMap(tile, texture->getWidth(), texture->getHeight());
}

void LightMapBaker::buildLightMap(Tile& tile, int width, int height) {
    auto map = std::make_unique<LightMap>(width, height);
    // Read back from the map, which turned negative sizes into 0, so the loops and row offsets
    // below match the storage.
    width = map->width;
    height = map->height;
    const std::uint8_t* grid = tile.lightGrid.data();
    const int cellW = width / Cells;
    const int cellH = height / Cells;
    // Below 32 texels a cell is 0 wide and the step is infinite, but the loop that would add it
    // then has no passes.
    const float stepU = 1.0f / static_cast<float>(cellW);
    const float stepV = 1.0f / static_cast<float>(cellH);

    for (int b = 0; b < Cells; ++b) {
        for (int a = 0; a < Cells; ++a) {
            // The grid is stored column by column (a runs along x, b along y), the opposite of the
            // light map's row order. Swapping the two indices would mirror the light across the
            // diagonal.
            const float c00 = grid[a * GridSide + b];
            const float c10 = grid[(a + 1) * GridSide + b];
            const float c01 = grid[a * GridSide + b + 1];
            const float c11 = grid[(a + 1) * GridSide + b + 1];
            // Weight of the upper samples, b; it falls towards 0 down the cell while fx, the
            // weight of the right-hand samples, rises from 0 across it.
            float w = 1.0f;
            for (int r = 0; r < cellH; ++r) {
                float fx = 0.0f;
                for (int q = 0; q < cellW; ++q) {
                    const int x = a * cellW + q;
                    const int y = b * cellH + r;
                    if (x < width && y < height) {
                        // The four weights add up to 1, so the value stays between the corner
                        // samples and fits a byte. A 64-texel width has cells of 2 and steps of
                        // 0.5: with c00 = 100 and c10 = 200 the top row of the cell becomes 100,
                        // 150. The next cell starts on the 200 itself.
                        const float value = c01 * (1.0f - w) * (1.0f - fx) + c11 * (1.0f - w) * fx +
                                            c00 * w * (1.0f - fx) + c10 * w * fx;
                        map->set(x, y, static_cast<std::uint8_t>(static_cast<int>(value)));
                    }
                    fx += stepU;
                }
                w -= stepV;
            }
        }
    }

    // Bytes past the last cell: the covered edge is repeated, so the texture shows no seam there.
    const int coveredW = Cells * cellW;
    const int coveredH = Cells * cellH;
    std::uint8_t* data = map->data.data();
    const auto row = [&](int y) {
        return data + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    };
    // Both directions need at least one texel per cell; otherwise the loops above wrote nothing
    // and there is no covered edge to repeat.
    if (coveredW > 0 && coveredH > 0) {
        for (int y = 0; y < coveredH; ++y) {
            // A width of 100 has cells of 3 texels covering 96, so columns 96 to 99 copy column
            // 95.
            std::fill(row(y) + coveredW, row(y) + width, row(y)[coveredW - 1]);
        }
        // Must follow the column fill: the last covered row is copied at full width, so the bottom
        // right corner is filled as well.
        for (int y = coveredH; y < height; ++y) {
            std::copy(row(coveredH - 1), row(coveredH - 1) + width, row(y));
        }
    } else {
        // Fills the whole map, also along a side of 32 or more when the other is shorter. A size
        // of 0 leaves an empty map.
        for (int y = 0; y < height; ++y) {
            const int b = nearestSample(y, height);
            for (int x = 0; x < width; ++x) {
                row(y)[x] = grid[nearestSample(x, width) * GridSide + b];
            }
        }
    }
    tile.lightMap = std::move(map);
}

void LightMapBaker::setLightMapBudget(std::size_t bytes) {
    lightMapBudget = bytes == 0 ? DefaultLightMapBudget : bytes;
}

void LightMapBaker::setProgress(Progress progress) {
    progressObserver = std::move(progress);
}

LightMapBaker::BakeReport LightMapBaker::lastReport() {
    return lastBake;
}

void LightMapBaker::setWorkBudget(std::uint64_t tests) {
    workBudget = tests == 0 ? DefaultWorkBudget : tests;
}

void LightMapBaker::setThreadCount(int count) {
    configuredThreads = count > 0 ? count : 0;
}

int LightMapBaker::threadCount() {
    int count = configuredThreads;
    if (count <= 0) {
        // Consulted only when setThreadCount left the choice open, and read anew on each call.
        if (const char* setting = std::getenv("QUARNEL_BAKE_THREADS")) {
            char* end = nullptr;
            const long value = std::strtol(setting, &end, 10);
            // The whole string must be a number: "8" counts, while "8x", an empty string or "-2"
            // falls through to the processor count.
            if (end != setting && *end == '\0' && value > 0) {
                // Capped while still a long, since a huge setting might not fit an int.
                count = static_cast<int>(std::min<long>(value, MaxThreads));
            }
        }
    }
    if (count <= 0) {
        count = Processors::usable();
    }
    return std::clamp(count, 1, MaxThreads);
}

void LightMapBaker::calcLightMaps(Map& map) {
    if (Logging* log = Logging::instance()) {
        log->info("Start calcLightMaps");
    }

    // Levels, cleared grids and the constant terms, zone by zone; then one job per tile that has lights.
    std::vector<TileLighter::Job> sampleJobs;
    // Sized up front because every job keeps a pointer to its zone's list; growing the outer
    // vector later would leave those pointers dangling.
    std::vector<std::vector<std::uint32_t>> casters(map.zones.size());
    std::size_t maxTiles = 0; // the most casters of a zone: the most occluders a search can find
    for (std::size_t z = 0; z < map.zones.size(); ++z) {
        const std::unique_ptr<Zone>& zone = map.zones[z];
        const float share = zone->pointWeight;
        const std::uint8_t maxByte = maxByteFor(share);
        for (const std::unique_ptr<Tile>& tile : zone->tiles) {
            // Levels are set before the check for lights, so tiles of unlit zones get them too.
            // Clearing lightGridUsed matters for a repeated bake, as the stretch picks its tiles
            // by that flag.
            tile->ambientLevel = zone->ambientWeight;
            tile->directionalLevel = computeDirectionalLevel(*zone, *tile);
            tile->lightGridUsed = false;
            tile->lightGrid.fill(0);
            tile->lightMap.reset();
        }
        for (const std::unique_ptr<LightPoint>& light : zone->lights) {
            // Makes the attenuation at distance 0 equal the zone's weight: a pointWeight of 0.5
            // gives a constant of 2, and 1 / 2 is 0.5 again.
            light->constantAttenuation = 1.0f / share;
        }
        if (zone->lights.empty()) {
            continue;
        }
        std::vector<std::uint8_t> castsShadow(zone->tiles.size());
        for (std::size_t t = 0; t < zone->tiles.size(); ++t) {
            castsShadow[t] = TileLighter::castsShadow(*zone->tiles[t]) ? 1 : 0;
            if (castsShadow[t] != 0) {
                casters[z].push_back(static_cast<std::uint32_t>(t));
            }
        }
        const std::uint64_t casterCount = casters[z].size();
        maxTiles = std::max(maxTiles, casters[z].size());
        // A second pass, because each job needs the zone's full caster count. A tile does not
        // count itself: among 10 casters, a casting tile gets 9 and a non-casting one 10.
        for (std::size_t t = 0; t < zone->tiles.size(); ++t) {
            sampleJobs.push_back(TileLighter::Job{zone.get(), &casters[z], casterCount - castsShadow[t],
                                                  zone->tiles[t].get(), maxByte});
        }
    }

    const int threads = threadCount();
    // Cleared before the budget step, which is handed its work and searched fields; the sampling
    // later adds to searched instead of replacing it.
    lastBake = BakeReport{};
    const std::size_t baked =
        BakeBudget::jobsWithin(sampleJobs, workBudget, threads, maxTiles, lastBake.work,
                               lastBake.searched);
    lastBake.keptLevels = sampleJobs.size() - baked;
    if (baked < sampleJobs.size()) {
        Logging::instance()->problem("LightMapBaker::calcLightMaps", -1,
                                     std::to_string(sampleJobs.size() - baked) +
                                         " tiles keep their levels without point light: the bake may "
                                         "make at most " +
                                         std::to_string(workBudget) + " light samples and shadow tests");
        // Jobs were queued in zone and tile order, so cutting the tail drops the last tiles. Their
        // lightGridUsed stays false and the stretch skips them.
        sampleJobs.resize(baked);
    }
    const Progress& progress = progressObserver;
    if (progress.begin) {
        // Announced after the cut, so the total matches the updates that follow. It is called even
        // when there is nothing to sample.
        progress.begin(sampleJobs.size());
    }
    // Sums do not depend on the order of additions, which keeps the report the same for every
    // thread count.
    std::atomic<std::uint64_t> occluderSum{0};
    std::atomic<std::uint64_t> searchedSum{0};
    BakeThreads::run<TileLighter>(sampleJobs.size(), threads, maxTiles, progress.update,
                                  [&](TileLighter& lighter, std::size_t i) {
                                      // A lighter serves many tiles and its counter keeps running,
                                      // so the difference around lightAll is this tile's share.
                                      const std::uint64_t before = lighter.tilesLookedAt();
                                      occluderSum.fetch_add(lighter.lightAll(sampleJobs[i]));
                                      searchedSum.fetch_add(lighter.tilesLookedAt() - before);
                                  });
    // Final by now, since run joins its helpers before it returns.
    lastBake.occluders = occluderSum.load();
    lastBake.searched += searchedSum.load();
    if (progress.finish) {
        progress.finish();
    }

    // Each light map takes the size of the texture its tile's material shows at load, in zone and
    // tile order until the byte budget is spent.
    std::vector<StretchJob> stretchJobs;
    const MaterialManager* materials = MaterialManager::instance();
    const std::size_t budget = lightMapBudget;
    std::size_t budgetUsed = 0;
    std::size_t overBudget = 0;
    for (const std::unique_ptr<Zone>& zone : map.zones) {
        for (const std::unique_ptr<Tile>& tile : zone->tiles) {
            if (!tile->lightGridUsed) {
                continue;
            }
            const Texture* texture = materials != nullptr ? materials->getTexture(tile->materialId) : nullptr;
            if (texture == nullptr) {
                continue;
            }
            const std::size_t bytes = static_cast<std::size_t>(texture->getWidth()) *
                                      static_cast<std::size_t>(texture->getHeight());
            // Compared with what is left, so the sum cannot overflow, and budgetUsed never passes
            // budget. Skipping instead of stopping lets smaller maps still fit: with 4000 bytes
            // left, a 64 x 64 map (4096) is refused but a later 32 x 64 one (2048) is taken.
            if (bytes > budget - budgetUsed) {
                ++overBudget;
                continue;
            }
            budgetUsed += bytes;
            stretchJobs.push_back(StretchJob{tile.get(), texture->getWidth(), texture->getHeight()});
        }
    }
    if (overBudget > 0) {
        Logging::instance()->problem("LightMapBaker::calcLightMaps", -1,
                                     std::to_string(overBudget) +
                                         " tiles get no light map: all light maps together "
                                         "may take at most " +
                                         std::to_string(budget) + " bytes");
    }
    // Runs silently, as finish has already been called. Texture sizes were looked up beforehand,
    // so the threads touch no material.
    BakeThreads::run<NoScratch>(stretchJobs.size(), threads, 0, {},
                                [&stretchJobs](NoScratch&, std::size_t i) {
                                    const StretchJob& job = stretchJobs[i];
                                    buildLightMap(*job.tile, job.width, job.height);
                                });

    if (Logging* log = Logging::instance()) {
        log->info("End calcLightMaps");
    }
}

} // namespace quarnel
