// The bake's work budget: how many tiles, taken in zone and tile order, a level may have sampled
// before the rest keep their levels without point light. Counted so that the threads never decide.
#pragma once

#include "lighting/TileLighter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarnel {

class BakeBudget {
public:
    // The budget counts in ray tests of a sample against one occluder; the other steps of the
    // bake count as the ray tests they take as long as on one core.
    static constexpr std::uint64_t SampleWork = 3;       // a light sample: position, distance, attenuation
    static constexpr std::uint64_t FrustumTestWork = 16; // an occluder candidate against a light's frustum
    static constexpr std::uint64_t LightSideWork = 1;    // a light's side of a tile, asked by each round

    // How many of the jobs, taken in order, a budget of that much work lets bake; used receives
    // the work charged for them. A job is charged the side of its tile every light of its zone lies
    // on, even the lights in front that it then skips, its light samples, its frustum tests twice (its
    // occluders are counted before the bake, which repeats them) and a ray test per sample and
    // occluder (the most a sample can make); the baked jobs are the longest run from the first
    // whose charges fit; no job past the first whose known work does not fit is looked at. Where
    // every job's worst case (every other caster an occluder) fits, nothing is counted. Otherwise occluders are counted, on up to threads threads, for the jobs
    // whose known work fits; searched receives the tiles those counts looked at. A job's charge depends on nothing but the job, so a larger budget
    // never bakes fewer tiles and the bake gives the same bytes on any machine.
    static std::size_t jobsWithin(const std::vector<TileLighter::Job>& jobs, std::uint64_t budget,
                                  int threads, std::size_t maxTiles, std::uint64_t& used,
                                  std::uint64_t& searched);
};

} // namespace quarnel
