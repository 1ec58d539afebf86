// A small deterministic random source for the generators (splitmix64): the same seed gives the
// same pictures on every machine and in every build.
#pragma once

#include <cstdint>

namespace quarnel::mapc {

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    virtual ~SeededRandom() = default;

    // The next 64 random bits.
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Uniform in [low, high).
    double range(double low, double high) { return low + (high - low) * unit(); }
    // Uniform integer in [0, n) for n > 0.
    int below(int n) { return int(next() % std::uint64_t(n)); }

private:
    std::uint64_t state;
};

} // namespace quarnel::mapc
