// The bake's work charged before it runs: what is known from the lights' sides of the tiles, and
// where that does not settle it, the occluders counted the way the bake will find them.
#include "lighting/BakeBudget.h"

#include "geometry/Plane.h"
#include "lighting/BakeThreads.h"
#include "lighting/LightMapBaker.h"
#include "lighting/LightPoint.h"
#include "world/Tile.h"
#include "world/Zone.h"

#include <atomic>
#include <memory>

namespace quarnel {

namespace {

constexpr std::uint64_t SamplesPerLight = LightMapBaker::GridSide * LightMapBaker::GridSide;

// The work of a tile's bake that is known before it runs: the side of the tile each light of the
// zone lies on, a light sample per grid point and light that does not lie in front of it, and for
// each such light that casts shadows a frustum test per other tile of the zone that can cast a
// shadow.
struct KnownWork {
    std::uint64_t lights = 0;
    std::uint64_t samples = 0;
    std::uint64_t frustumTests = 0;
    std::uint64_t work() const {
        return lights * BakeBudget::LightSideWork + samples * BakeBudget::SampleWork +
               frustumTests * BakeBudget::FrustumTestWork;
    }
};

KnownWork knownWork(const TileLighter::Job& job) {
    KnownWork work;
    for (const std::unique_ptr<LightPoint>& light : job.zone->lights) {
        ++work.lights;
        if (job.tile->classify(light->position) == PlaneSide::Front) {
            continue;
        }
        work.samples += SamplesPerLight;
        if (light->castsShadows == 1) {
            work.frustumTests += job.otherCasters;
        }
    }
    return work;
}

} // namespace

std::size_t BakeBudget::jobsWithin(const std::vector<TileLighter::Job>& jobs, std::uint64_t budget,
                                   int threads, std::size_t maxTiles, std::uint64_t& used,
                                   std::uint64_t& searched) {
    std::vector<std::uint64_t> known(jobs.size()); // samples and both rounds of frustum tests
    std::vector<std::uint64_t> frustumTests(jobs.size());
    std::uint64_t worstTotal = 0;
    std::size_t countable = 0; // jobs whose occluders are counted
    std::uint64_t knownSum = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const KnownWork work = knownWork(jobs[i]);
        known[i] = work.work() + work.frustumTests * FrustumTestWork;
        frustumTests[i] = work.frustumTests;
        worstTotal += known[i] + work.frustumTests * SamplesPerLight;
        if (knownSum + known[i] > budget) {
            break; // this job and every later one stay unbaked, and the worst case is over the budget
        }
        knownSum += known[i];
        countable = i + 1;
    }
    searched = 0;
    if (worstTotal <= budget) {
        used = worstTotal;
        return jobs.size();
    }

    std::vector<std::uint64_t> occluders(countable, 0);
    std::atomic<std::uint64_t> lookedAt{0};
    BakeThreads::run<TileLighter>(countable, threads, maxTiles, {}, [&](TileLighter& lighter, std::size_t i) {
        if (frustumTests[i] != 0) {
            const std::uint64_t before = lighter.tilesLookedAt();
            occluders[i] = lighter.countOccluders(jobs[i]);
            lookedAt.fetch_add(lighter.tilesLookedAt() - before);
        }
    });
    searched = lookedAt.load();
    used = 0;
    for (std::size_t i = 0; i < countable; ++i) {
        const std::uint64_t work = known[i] + occluders[i] * SamplesPerLight;
        if (work > budget - used) {
            return i;
        }
        used += work;
    }
    return countable;
}

} // namespace quarnel
