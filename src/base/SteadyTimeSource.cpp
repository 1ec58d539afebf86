/*
 * Measures time as the distance from a steady_clock reading taken at construction: tickCount cuts
 * it to whole milliseconds modulo 2^32, while counter gives nanoseconds, which is why frequency is
 * a thousand million.
 */
#include "base/SteadyTimeSource.h"

namespace quarnel {

SteadyTimeSource::SteadyTimeSource() : start(std::chrono::steady_clock::now()) {}

std::uint32_t SteadyTimeSource::tickCount() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()));
}

std::uint64_t SteadyTimeSource::counter() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    return static_cast<std::uint64_t>(ns.count());
}

std::uint64_t SteadyTimeSource::frequency() {
    return 1000000000ULL;
}

} // namespace quarnel
