// The load step both modes share: obtain the facade and have it read the level and bake its light.
// A level source (.toml) is compiled in memory first.
#pragma once

#include "host/LevelBuilder.h"

#include <memory>
#include <ostream>
#include <string>

namespace quarnel {

class Canvas3D;
class LevelBuilder;
class Options;

class LevelLoader {
public:
    virtual ~LevelLoader() = default;

    // The window host and the headless runner, after the existence check: the facade with the level
    // loaded, or nullptr after telling err that the level cannot be loaded and why, in one line
    // ("Level could not be loaded: PATH: REASON"), which goes to `refusal` too when given (the
    // facade is destroyed).
    // A level file is read by the engine itself; a level source is compiled as by load(LevelBuilder).
    // The renderer is set to draw as the options say (configure). A source's zone names go to
    // `zoneNames` when given.
    static std::unique_ptr<Canvas3D> load(const std::string& path, std::ostream& err, const Options& options,
                                          std::string* refusal = nullptr,
                                          LevelBuilder::ZoneNames* zoneNames = nullptr);
    // The window's watch and the above for a source: builds the level (the compiler's messages go to
    // err) and loads its bytes; nullptr as above.
    static std::unique_ptr<Canvas3D> load(LevelBuilder& level, std::ostream& err, const Options& options,
                                          std::string* refusal = nullptr);
    // The window's watch when the level cannot be loaded at the start: a facade without a level,
    // its renderer configured, for the first good save to load into.
    static std::unique_ptr<Canvas3D> empty(const Options& options);
    // A failed build: the compiler's messages, then what could not be loaded and why.
    static void reportFailure(const LevelBuilder& level, std::ostream& err);
    // After a load or a reload (which makes a new engine): the renderer's threads (0: one per
    // core), span kernel, or the reference rasterizer alone, as the options say.
    static void configure(Canvas3D& canvas, const Options& options);

private:
    template <typename Read>
    static std::unique_ptr<Canvas3D> loadWith(const std::string& name, std::ostream& err, const Options& options,
                                              std::string* refusal,
                                              Read read);
};

} // namespace quarnel
