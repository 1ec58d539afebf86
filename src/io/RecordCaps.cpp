// The tally of one load against the record caps, and its report.
#include "io/RecordCaps.h"

#include "base/Logging.h"

#include <string>

namespace quarnel {

namespace {

// Keeps, for each kind, how many records were kept and how many dropped; admit and release move
// the counts and report turns the dropped ones into log lines. The names are indexed by Kind's
// values, so both must keep the same order.
constexpr std::array<const char*, RecordCaps::kindCount> kindNames = {
    "zones", "tiles", "portal tiles", "animations", "particle systems", "particles", "point lights",
};

} // namespace

// Tallies nest like a stack, so they must be destroyed in reverse order of creation.
RecordCaps::RecordCaps(const std::array<std::int64_t, kindCount>& limits) : limits(limits), previous(active) {
    active = this;
}

RecordCaps::~RecordCaps() {
    active = previous;
}

bool RecordCaps::admit(Kind kind, std::int64_t count) {
    const std::size_t k = static_cast<std::size_t>(kind);
    // Subtracting avoids overflow from a huge count. With a cap of 65536 and 65530 kept, 10 more
    // are all dropped, yet 6 would still fit.
    if (count > limits[k] - keptCount[k]) {
        droppedCount[k] += count;
        return false;
    }
    keptCount[k] += count;
    return true;
}

// Makes room under the cap again; count must not exceed what was admitted.
void RecordCaps::release(Kind kind, std::int64_t count) {
    const std::size_t k = static_cast<std::size_t>(kind);
    keptCount[k] -= count;
    droppedCount[k] += count;
}

void RecordCaps::report() const {
    Logging* log = Logging::instance();
    if (log == nullptr) {
        return;
    }
    for (std::size_t k = 0; k < kindCount; ++k) {
        if (droppedCount[k] > 0) {
            log->problem("EngineIO::load", -1,
                         std::to_string(droppedCount[k]) + " " + kindNames[k] + " over the cap of " +
                             std::to_string(limits[k]) + " per level were dropped; the level keeps the first " +
                             std::to_string(keptCount[k]));
        }
    }
}

} // namespace quarnel
