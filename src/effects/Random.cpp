#include "effects/Random.h"

namespace quarnel {

std::int32_t Random::rand() {
    state = state * 214013u + 2531011u; // unsigned arithmetic wraps modulo 2^32
    return static_cast<std::int32_t>((state >> 16) & 32767u);
}

void Random::reset() {
    state = 1;
}

} // namespace quarnel
