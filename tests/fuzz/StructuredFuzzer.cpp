// The structure-aware level fuzz target: the fuzzer's bytes choose a level's counts, ids and links
// (FuzzedLevel), the level writer makes its file, and the level target loads, bakes and flies
// through it. A few bytes thus make a level of megabytes, as the work budgets and record caps
// must bound.
#include "FuzzTarget.h"
#include "FuzzedLevel.h"

#include "levelfile/MapWriter.h"

#include <vector>

namespace quarnel::fuzz {

int runStructured(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes = MapWriter().write(FuzzedLevel(data, size).build());
    return runLevel(bytes.data(), bytes.size());
}

int runInput(const std::uint8_t* data, std::size_t size) {
    return runStructured(data, size);
}

} // namespace quarnel::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quarnel::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quarnel::fuzz::runStructured(data, size);
}
