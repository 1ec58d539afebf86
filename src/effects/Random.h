// The process-wide pseudo-random source of the particle systems: a linear congruential
// generator that is never seeded, so every run draws the same sequence.
#pragma once

#include <cstdint>

namespace quarnel {

class Random {
public:
    // Particle set-up and births draw here: s = s * 214013 + 2531011 (mod 2^32), result
    // (s >> 16) & 32767, so 0 to 32767.
    static std::int32_t rand();
    // Tests call this to start a case from the first value of the sequence again, and the web host
    // before each level it loads (each then plays as in a fresh process); the engine never reseeds.
    static void reset();

private:
    static inline std::uint32_t state = 1; // s, 1 at process start
};

} // namespace quarnel
