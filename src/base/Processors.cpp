#include "base/Processors.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <thread>

namespace quarnel {

int Processors::usable() {
    // The affinity mask where the system keeps one; the WebAssembly build has none.
#if defined(__linux__)
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        if (count > 0) {
            return count;
        }
    }
#endif
    const unsigned machine = std::thread::hardware_concurrency();
    return machine == 0 ? 1 : static_cast<int>(machine);
}

} // namespace quarnel
