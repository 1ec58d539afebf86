// The load step both modes share: obtain the facade and have it read the level and bake its light.
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace quarnel {

class Canvas3D;

class LevelLoader {
public:
    virtual ~LevelLoader() = default;

    // The window host and the headless runner, after the existence check: the facade with the level
    // loaded, or nullptr after telling err that the level cannot be loaded (the facade is destroyed).
    // The renderer is set to draw with the given threads (0: one per core), or by the reference
    // rasterizer alone.
    static std::unique_ptr<Canvas3D> load(const std::string& path, std::ostream& err, int threads = 0,
                                          bool referenceRaster = false);
};

} // namespace quarnel
