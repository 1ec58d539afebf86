// The most records of each kind one level may hold, and the tally of the load in progress that
// keeps every reader within them. A record over its kind's cap is read (the file stays in step) and
// dropped; the load then names each kind it cut, once. The caps lie above anything the level
// compiler makes, so only crafted files reach them; they keep the memory and the per-frame work of
// a level in proportion to what a real level needs, not to the file's size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quarnel {

class RecordCaps {
public:
    enum class Kind { Zone, Tile, Portal, Animation, ParticleSystem, Particle, Light };
    static constexpr std::size_t kindCount = 7;

    // The caps, by kind (docs/level-format.md gives the reasons).
    static constexpr std::array<std::int64_t, kindCount> caps = {
        65536,  // zones
        262144, // tiles of all zones together: the level compiler's own limit
        65536,  // portal tiles among them
        65536,  // animations
        16384,  // particle systems
        65536,  // particles of all systems together
        65536,  // point lights of all zones together
    };
    static constexpr std::int64_t cap(Kind kind) { return caps[static_cast<std::size_t>(kind)]; }

    // The map loader makes one tally per load and makes it current for the load's length; tests
    // of single readers may give other caps.
    explicit RecordCaps(const std::array<std::int64_t, kindCount>& limits = caps);
    virtual ~RecordCaps();
    RecordCaps(const RecordCaps&) = delete;
    RecordCaps& operator=(const RecordCaps&) = delete;

    // The tally of the load in progress, or null outside one (a reader used on its own is uncapped).
    static RecordCaps* current() { return active; }

    // Counts count records of the kind: true when they all fit under its cap and are to be kept;
    // false when they do not, and then none of them is counted as kept.
    bool admit(Kind kind, std::int64_t count = 1);
    // Gives back count records admitted before and dropped after all (with their dropped owner).
    void release(Kind kind, std::int64_t count);
    // A reader on its own, or null: admits when there is no load in progress.
    static bool admitCurrent(Kind kind, std::int64_t count = 1) {
        return active == nullptr || active->admit(kind, count);
    }

    std::int64_t kept(Kind kind) const { return keptCount[static_cast<std::size_t>(kind)]; }
    std::int64_t dropped(Kind kind) const { return droppedCount[static_cast<std::size_t>(kind)]; }
    // End of the load: one problem line for every kind with records dropped.
    void report() const;

private:
    static inline RecordCaps* active = nullptr;
    std::array<std::int64_t, kindCount> limits;
    RecordCaps* previous = nullptr; // the tally made current before this one, restored after it
    std::array<std::int64_t, kindCount> keptCount{};
    std::array<std::int64_t, kindCount> droppedCount{};
};

} // namespace quarnel
