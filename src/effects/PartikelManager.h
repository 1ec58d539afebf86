// Owner of the level's particle pictures and particle systems; reads the particles section,
// pictures first, and gives the particle pass its list of systems.
#pragma once

#include "base/SingleInstance.h"
#include "effects/PartikelSystem.h"
#include "effects/Sprite.h"

#include <memory>
#include <vector>

namespace quarnel {

class DataInputStream;

class PartikelManager : public SingleInstance<PartikelManager> {
public:
    // Smallest records: a sprite's width and height; a system's zone, kind, position and count.

    virtual ~PartikelManager() = default;
    PartikelManager(const PartikelManager&) = delete;
    PartikelManager& operator=(const PartikelManager&) = delete;

    // The map loader, for the particles section: sprites, then systems, each system given its
    // particles as soon as it is read. A negative count reads no records; a count larger than
    // the bytes left could hold is logged and cut to the records that can be there. Never throws.
    void load(DataInputStream& stream);

    std::vector<std::unique_ptr<Sprite>> sprites;         // file order; systems name them by position
    std::vector<std::unique_ptr<PartikelSystem>> systems; // file order; walked by the particle pass

private:
    friend class SingleInstance<PartikelManager>;
    PartikelManager() = default;
};

} // namespace quarnel
