// The light-map bake: point lights sampled at 33 x 33 points of each tile with attenuation and
// shadows from the zone's other tiles, stretched bilinearly to the size of the tile's texture.
// Tiles are independent, so they are sampled on several threads; each thread has its own scratch.
#include "lighting/LightMapBaker.h"

#include "base/Logging.h"
#include "geometry/Matrix.h"
#include "geometry/Plane.h"
#include "geometry/TextureAxes.h"
#include "geometry/Vec.h"
#include "lighting/LightMap.h"
#include "lighting/LightPoint.h"
#include "lighting/MaterialManager.h"
#include "lighting/Texture.h"
#include "visibility/Frustum.h"
#include "world/Map.h"
#include "world/Tile.h"
#include "world/Zone.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quarnel {

namespace {

std::size_t lightMapBudget = LightMapBaker::DefaultLightMapBudget; // see setLightMapBudget
std::uint64_t workBudget = LightMapBaker::DefaultWorkBudget;       // see setWorkBudget
LightMapBaker::BakeReport lastBake;                                // see lastReport

constexpr int GridSide = LightMapBaker::GridSide;
constexpr int Cells = LightMapBaker::CellsPerSide;
constexpr float SampleStep = 0.03125f; // 1 / 32: u and v from one sample to the next
static_assert(GridSide == Tile::LightGridSide);

int configuredThreads = 0; // setThreadCount; 0 = environment or hardware

LightMapBaker::Progress progressObserver; // setProgress

// The low 8 bits of value truncated toward zero. A value that is not a number or does not fit a
// 32-bit int (only from hostile levels) gives 0 instead of an undefined conversion.
std::uint8_t lowByteOf(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return 0;
    }
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

// One tile to sample: its zone's lights go over it in list order, each capped at maxByte.
// casters[i] tells whether tile i of the zone can shadow anything (see castsShadow).
struct SampleJob {
    const Zone* zone;
    const std::vector<std::uint8_t>* casters;
    std::uint64_t otherCasters; // tiles of the zone besides this one that can cast a shadow
    Tile* tile;
    std::uint8_t maxByte;
};

// Whether a tile can block a ray at all: it has three vertices or more and a non-zero area, so a
// point, a segment or a sliver of coincident corners never costs a shadow test.
bool castsShadow(const Tile& tile) {
    if (tile.vertexCount < 3) {
        return false;
    }
    const Vertex* w = tile.vertices.data();
    Vec area;
    for (int i = 1; i + 1 < tile.vertexCount; ++i) {
        Vec e1;
        Vec e2;
        Vec::difference(w[0], w[i], e1);
        Vec::difference(w[0], w[i + 1], e2);
        Vec part;
        Vec::cross(e1, e2, part);
        area.x += part.x;
        area.y += part.y;
        area.z += part.z;
    }
    return !(area.x == 0.0f && area.y == 0.0f && area.z == 0.0f);
}

// One light map to stretch, with the size of its texture.
struct StretchJob {
    Tile* tile;
    int width;
    int height;
};

// One triangle of an occluder with the parts of the one-sided ray test that do not depend on the
// ray's direction, for rays from one light. hits() is rayTriangle with the same float operations
// in the same order, so it gives the same answers bit for bit.
struct PreparedTriangle {
    Vec e1;       // b - a
    Vec e2;       // c - a
    Vec toOrigin; // light - a
    Vec q;        // toOrigin x e1
    float e2q;    // e2 . q

    void prepare(const Vec& origin, const Vec& a, const Vec& b, const Vec& c) {
        Vec::difference(a, b, e1);
        Vec::difference(a, c, e2);
        Vec::difference(a, origin, toOrigin);
        Vec::cross(toOrigin, e1, q);
        e2q = e2.dot(q);
    }
    bool hits(const Vec& direction, float& t) const {
        Vec p;
        Vec::cross(direction, e2, p);
        const float det = e1.dot(p);
        if (det > -0.0001f && det < 0.0001f) {
            return false;
        }
        const float u = toOrigin.dot(p);
        if (u < 0.0f || u > det) {
            return false;
        }
        const float v = direction.dot(q);
        if (v < 0.0f || u + v > det) {
            return false;
        }
        t = e2q * (1.0f / det);
        return true;
    }
};

// An occluder's stored quad prepared for one light: segmentHitsQuad from the light, whose
// direction and length the caller computes once per sample.
struct PreparedOccluder {
    PreparedTriangle first;  // vertices 0, 1, 2
    PreparedTriangle second; // vertices 2, 3, 0

    void prepare(const Vec& origin, const Tile& tile) {
        const Vertex* w = tile.vertices.data();
        first.prepare(origin, w[0], w[1], w[2]);
        second.prepare(origin, w[2], w[3], w[0]);
    }
    bool blocks(const Vec& direction, float dist) const {
        float t = 0.0f;
        bool hit = first.hits(direction, t);
        if (!hit) {
            hit = second.hits(direction, t);
        }
        if (hit && std::fabs(t) > std::fabs(dist)) {
            return false;
        }
        return hit;
    }
};

// The scratch of one baking thread: the light frustum and the occluder list, reused from pair to pair.
class TileLighter {
public:
    explicit TileLighter(std::size_t maxTiles) { occluders.reserve(maxTiles); }

    // The bake, per tile and light of its zone: adds what the light gives each sample, capped at maxByte;
    // the zone's other tiles that can cast a shadow (casters) shadow it when the light casts shadows.
    // Returns the number of occluders it tested the samples against.
    std::size_t light(const Zone& zone, const std::vector<std::uint8_t>& casters, Tile& tile,
                      const LightPoint& light, std::uint8_t maxByte);
    // The budget's count before a bake: the occluders light() would test for this tile and light.
    std::size_t occluderCount(const Zone& zone, const std::vector<std::uint8_t>& casters, Tile& tile,
                              const LightPoint& light);

private:
    // Fills occluders with the tiles that can lie between the light and the tile (or only counts
    // them, without preparing them, when prepare is false); returns how many there are.
    std::size_t collectOccluders(const Zone& zone, const std::vector<std::uint8_t>& casters, Tile& tile,
                                 const Vec& lightPos, bool prepare);

    Frustum frustum;
    std::vector<PreparedOccluder> occluders; // in zone order
};

std::size_t TileLighter::collectOccluders(const Zone& zone, const std::vector<std::uint8_t>& casters,
                                          Tile& tile, const Vec& lightPos, bool prepare) {
    occluders.clear();
    std::size_t count = 0;
    frustum.fromPointAndPolygon(lightPos, tile);
    for (std::size_t i = 0; i < zone.tiles.size(); ++i) {
        const Tile& other = *zone.tiles[i];
        if (&other == &tile || casters[i] == 0) {
            continue;
        }
        if (other.classify(lightPos) != PlaneSide::Front && frustum.intersectsTile(other)) {
            ++count;
            if (prepare) {
                occluders.emplace_back();
                occluders.back().prepare(lightPos, other);
            }
        }
    }
    return count;
}

std::size_t TileLighter::occluderCount(const Zone& zone, const std::vector<std::uint8_t>& casters, Tile& tile,
                                       const LightPoint& light) {
    if (light.castsShadows != 1 || tile.classify(light.position) == PlaneSide::Front) {
        return 0;
    }
    return collectOccluders(zone, casters, tile, light.position, false);
}

std::size_t TileLighter::light(const Zone& zone, const std::vector<std::uint8_t>& casters, Tile& tile,
                               const LightPoint& light, std::uint8_t maxByte) {
    const Vec& lightPos = light.position;
    if (tile.classify(lightPos) == PlaneSide::Front) {
        return 0;
    }

    // The tiles that can lie between the light and this tile.
    occluders.clear();
    if (light.castsShadows == 1) {
        collectOccluders(zone, casters, tile, lightPos, true);
    }

    // Texture coordinates to world space: per axis, the change of the coordinate per unit of u and of v.
    const Vertex& va = tile.vertices[0];
    const Vertex& vb = tile.vertices[1];
    const Vertex& vc = tile.vertices[2];
    const TextureAxes axes = TextureAxes::fromPoints({va, vb, vc}, {va.u, vb.u, vc.u}, {va.v, vb.v, vc.v});
    const Vec& uAxis = axes.alongU;
    const Vec& vAxis = axes.alongV;
    Vec normalAxis;
    Vec::cross(uAxis, vAxis, normalAxis);
    Matrix toWorld;
    toWorld.fromColumns(uAxis, vAxis, normalAxis);
    toWorld.setTranslation(va);

    std::uint8_t* grid = tile.lightGrid.data();
    std::size_t lastBlocker = 0;
    float v = 0.0f;
    for (int b = 0; b < GridSide; ++b) {
        float u = 0.0f;
        for (int a = 0; a < GridSide; ++a) {
            Vec sample(u - va.u, v - va.v, 0.0f);
            toWorld.transform(sample);

            std::uint8_t& cell = grid[a * GridSide + b];
            Vec toLight;
            Vec::difference(sample, lightPos, toLight);
            const float distance = toLight.length();
            const float intensity = light.attenuation(distance);
            std::uint8_t add = lowByteOf(static_cast<double>(intensity) * 255.0 + 0.5);

            // Whether the light reaches the sample matters only when it would change it. Any
            // blocking occluder will do, so the last one that blocked is asked first.
            if (add != 0 && cell < maxByte && !occluders.empty()) {
                Vec nudged(sample);
                nudged.x = nudged.x > lightPos.x ? nudged.x - 1.0f : nudged.x + 1.0f;
                nudged.y = nudged.y > lightPos.y ? nudged.y - 1.0f : nudged.y + 1.0f;
                nudged.z = nudged.z > lightPos.z ? nudged.z - 1.0f : nudged.z + 1.0f;
                // The segment from the light to the nudged sample, as segmentHitsQuad takes it.
                Vec direction;
                Vec::difference(lightPos, nudged, direction);
                const float dist = direction.length();
                direction.normalize();
                if (occluders[lastBlocker].blocks(direction, dist)) {
                    add = 0;
                } else {
                    for (std::size_t i = 0; i < occluders.size(); ++i) {
                        if (i != lastBlocker && occluders[i].blocks(direction, dist)) {
                            add = 0;
                            lastBlocker = i;
                            break;
                        }
                    }
                }
            }

            const int sum = static_cast<int>(cell) + static_cast<int>(add);
            cell = static_cast<std::uint8_t>(std::min(sum, static_cast<int>(maxByte)));
            if (cell != 0) {
                tile.lightGridUsed = true;
            }
            u += SampleStep;
        }
        v += SampleStep;
    }
    return occluders.size();
}

// Runs work(scratch, i) for i = 0 .. count - 1 on up to threads threads, the calling one among
// them; each thread takes the next index until none is left and has a scratch of its own.
// The calling thread reports to progress.update, if set, after each of its jobs.
template <class Scratch, class Work>
void runJobs(std::size_t count, int threads, std::size_t maxTiles, const LightMapBaker::Progress& progress,
             Work work) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    auto loop = [&](bool reporting) {
        Scratch scratch(maxTiles);
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= count) {
                break;
            }
            work(scratch, i);
            const std::size_t finished = done.fetch_add(1) + 1;
            if (reporting && progress.update) {
                progress.update(finished);
            }
        }
    };

    const std::size_t helperCount =
        std::min(static_cast<std::size_t>(threads > 1 ? threads - 1 : 0), count > 0 ? count - 1 : 0);
    std::vector<std::thread> helpers;
    helpers.reserve(helperCount);
    for (std::size_t t = 0; t < helperCount; ++t) {
        try {
            helpers.emplace_back(loop, false);
        } catch (const std::system_error&) {
            break; // fewer threads: the ones running take the remaining jobs
        }
    }
    loop(true);
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

// The stretch needs no scratch.
struct NoScratch {
    explicit NoScratch(std::size_t) {}
};

// The grid sample nearest to texel position x of a texture extent long (0 to 32).
int nearestSample(int x, int extent) {
    const long long scaled = (2LL * x * Cells + extent) / (2LL * extent);
    return static_cast<int>(std::min<long long>(scaled, Cells));
}

// The work budget counts in ray tests of a sample against one occluder; the other steps of the
// bake count as the ray tests they take as long as on one core.
constexpr std::uint64_t SampleWork = 2;       // a light sample: position, distance, attenuation
constexpr std::uint64_t FrustumTestWork = 16; // an occluder candidate against a light's frustum

// The work of a tile's bake that is known before it runs: a light sample per grid point and light
// that does not lie in front of it, and for each such light that casts shadows a frustum test per
// other tile of the zone that can cast a shadow.
struct KnownWork {
    std::uint64_t samples = 0;
    std::uint64_t frustumTests = 0;
    std::uint64_t work() const { return samples * SampleWork + frustumTests * FrustumTestWork; }
};

KnownWork knownWork(const SampleJob& job) {
    KnownWork work;
    const std::uint64_t others = job.otherCasters;
    for (const std::unique_ptr<LightPoint>& light : job.zone->lights) {
        if (job.tile->classify(light->position) == PlaneSide::Front) {
            continue;
        }
        work.samples += GridSide * GridSide;
        if (light->castsShadows == 1) {
            work.frustumTests += others;
        }
    }
    return work;
}

// How many of the jobs, taken in order, the work budget lets bake, with the work charged for them.
// A job is charged its light samples, its frustum tests twice (its occluders are counted before
// the bake, which repeats them) and a ray test per sample and occluder (the most a sample can
// make); the baked jobs are the longest run from the first whose charges fit. Where every job's
// worst case (every other caster an occluder) fits, nothing is counted. Otherwise occluders are
// counted for the jobs whose known work fits. A job's charge depends on nothing but the job, so a
// larger budget never bakes fewer tiles, and the threads never decide: the bake gives the same
// bytes on any machine.
std::size_t jobsWithinBudget(const std::vector<SampleJob>& jobs, int threads, std::size_t maxTiles,
                             std::uint64_t& used) {
    const std::uint64_t budget = workBudget;
    constexpr std::uint64_t samplesPerLight = GridSide * GridSide;
    std::vector<std::uint64_t> known(jobs.size()); // samples and both rounds of frustum tests
    std::vector<std::uint64_t> frustumTests(jobs.size());
    std::uint64_t worstTotal = 0;
    std::size_t countable = 0; // jobs whose occluders are counted
    std::uint64_t knownSum = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const KnownWork work = knownWork(jobs[i]);
        known[i] = work.work() + work.frustumTests * FrustumTestWork;
        frustumTests[i] = work.frustumTests;
        worstTotal += known[i] + work.frustumTests * samplesPerLight;
        if (countable == i && knownSum + known[i] <= budget) {
            knownSum += known[i];
            countable = i + 1;
        }
    }
    if (worstTotal <= budget) {
        used = worstTotal;
        return jobs.size();
    }

    std::vector<std::uint64_t> occluders(countable, 0);
    runJobs<TileLighter>(
        countable, threads, maxTiles, LightMapBaker::Progress{}, [&](TileLighter& lighter, std::size_t i) {
            const SampleJob& job = jobs[i];
            if (frustumTests[i] == 0) {
                return;
            }
            for (const std::unique_ptr<LightPoint>& light : job.zone->lights) {
                occluders[i] += lighter.occluderCount(*job.zone, *job.casters, *job.tile, *light);
            }
        });
    used = 0;
    for (std::size_t i = 0; i < countable; ++i) {
        const std::uint64_t work = known[i] + occluders[i] * samplesPerLight;
        if (work > budget - used) {
            return i;
        }
        used += work;
    }
    return countable;
}

} // namespace

float LightMapBaker::computeDirectionalLevel(const Zone& zone, const Tile& tile) {
    float k = tile.normal.dot(zone.lightDirection);
    if (!(k >= 0.0f)) {
        k = 0.0f;
    }
    float level = k * zone.directionalWeight;
    if (level > zone.directionalWeight) {
        level = zone.directionalWeight;
    }
    return level;
}

std::uint8_t LightMapBaker::maxByteFor(float pointWeight) {
    return lowByteOf(static_cast<double>(pointWeight) * 255.0);
}

void LightMapBaker::buildLightMap(Tile& tile) {
    MaterialManager* materials = MaterialManager::instance();
    const Texture* texture = materials != nullptr ? materials->getTexture(tile.materialId) : nullptr;
    if (texture == nullptr) {
        return;
    }
    buildLightMap(tile, texture->getWidth(), texture->getHeight());
}

void LightMapBaker::buildLightMap(Tile& tile, int width, int height) {
    auto map = std::make_unique<LightMap>(width, height);
    width = map->width;
    height = map->height;
    const std::uint8_t* grid = tile.lightGrid.data();
    const int cellW = width / Cells;
    const int cellH = height / Cells;
    const float stepU = 1.0f / static_cast<float>(cellW);
    const float stepV = 1.0f / static_cast<float>(cellH);

    for (int b = 0; b < Cells; ++b) {
        for (int a = 0; a < Cells; ++a) {
            const float c00 = grid[a * GridSide + b];
            const float c10 = grid[(a + 1) * GridSide + b];
            const float c01 = grid[a * GridSide + b + 1];
            const float c11 = grid[(a + 1) * GridSide + b + 1];
            float w = 1.0f;
            for (int r = 0; r < cellH; ++r) {
                float fx = 0.0f;
                for (int q = 0; q < cellW; ++q) {
                    const int x = a * cellW + q;
                    const int y = b * cellH + r;
                    if (x < width && y < height) {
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
    if (coveredW > 0 && coveredH > 0) {
        for (int y = 0; y < coveredH; ++y) {
            std::fill(row(y) + coveredW, row(y) + width, row(y)[coveredW - 1]);
        }
        for (int y = coveredH; y < height; ++y) {
            std::copy(row(coveredH - 1), row(coveredH - 1) + width, row(y));
        }
    } else {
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
        if (const char* setting = std::getenv("QUARNEL_BAKE_THREADS")) {
            char* end = nullptr;
            const long value = std::strtol(setting, &end, 10);
            if (end != setting && *end == '\0' && value > 0) {
                count = static_cast<int>(std::min<long>(value, MaxThreads));
            }
        }
    }
    if (count <= 0) {
        count = static_cast<int>(std::thread::hardware_concurrency());
    }
    return std::clamp(count, 1, MaxThreads);
}

void LightMapBaker::calcLightMaps(Map& map) {
    if (Logging* log = Logging::instance()) {
        log->info("Start calcLightMaps");
    }

    // Levels, cleared grids and the constant terms, zone by zone; then one job per tile that has lights.
    std::vector<SampleJob> sampleJobs;
    std::vector<std::vector<std::uint8_t>> casters(map.zones.size());
    std::size_t maxTiles = 0;
    for (std::size_t z = 0; z < map.zones.size(); ++z) {
        const std::unique_ptr<Zone>& zone = map.zones[z];
        const float share = zone->pointWeight;
        const std::uint8_t maxByte = maxByteFor(share);
        for (const std::unique_ptr<Tile>& tile : zone->tiles) {
            tile->ambientLevel = zone->ambientWeight;
            tile->directionalLevel = computeDirectionalLevel(*zone, *tile);
            tile->lightGridUsed = false;
            tile->lightGrid.fill(0);
            tile->lightMap.reset();
        }
        for (const std::unique_ptr<LightPoint>& light : zone->lights) {
            light->constantAttenuation = 1.0f / share;
        }
        if (zone->lights.empty()) {
            continue;
        }
        casters[z].reserve(zone->tiles.size());
        std::uint64_t casterCount = 0;
        for (const std::unique_ptr<Tile>& tile : zone->tiles) {
            casters[z].push_back(castsShadow(*tile) ? 1 : 0);
            casterCount += casters[z].back();
        }
        maxTiles = std::max(maxTiles, zone->tiles.size());
        for (std::size_t t = 0; t < zone->tiles.size(); ++t) {
            sampleJobs.push_back(SampleJob{zone.get(), &casters[z], casterCount - casters[z][t],
                                           zone->tiles[t].get(), maxByte});
        }
    }

    const int threads = threadCount();
    lastBake = BakeReport{};
    const std::size_t baked = jobsWithinBudget(sampleJobs, threads, maxTiles, lastBake.work);
    lastBake.keptLevels = sampleJobs.size() - baked;
    if (baked < sampleJobs.size()) {
        Logging::instance()->problem("LightMapBaker::calcLightMaps", -1,
                                     std::to_string(sampleJobs.size() - baked) +
                                         " tiles keep their levels without point light: the bake may "
                                         "make at most " +
                                         std::to_string(workBudget) + " light samples and shadow tests");
        sampleJobs.resize(baked);
    }
    const Progress& progress = progressObserver;
    if (progress.begin) {
        progress.begin(sampleJobs.size());
    }
    std::atomic<std::uint64_t> occluderSum{0};
    runJobs<TileLighter>(sampleJobs.size(), threads, maxTiles, progress,
                         [&sampleJobs, &occluderSum](TileLighter& lighter, std::size_t i) {
                             const SampleJob& job = sampleJobs[i];
                             std::uint64_t found = 0;
                             for (const std::unique_ptr<LightPoint>& light : job.zone->lights) {
                                 found +=
                                     lighter.light(*job.zone, *job.casters, *job.tile, *light, job.maxByte);
                             }
                             occluderSum.fetch_add(found);
                         });
    lastBake.occluders = occluderSum.load();
    if (progress.finish) {
        progress.finish();
    }

    // Textures are looked up on this thread only, zone by zone in list order, as flip-books advance there.
    std::vector<StretchJob> stretchJobs;
    MaterialManager* materials = MaterialManager::instance();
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
    runJobs<NoScratch>(stretchJobs.size(), threads, 0, Progress{}, [&stretchJobs](NoScratch&, std::size_t i) {
        const StretchJob& job = stretchJobs[i];
        buildLightMap(*job.tile, job.width, job.height);
    });

    if (Logging* log = Logging::instance()) {
        log->info("End calcLightMaps");
    }
}

} // namespace quarnel
