// The plan drawn over the picture while its switch is on: the level's plan (LevelPlan) of the
// camera's height band scaled to fit the picture with a margin, square units, z up, and the camera's
// place and view cone from where it is this frame. The lists keep their storage from frame to frame.
#pragma once

#include "engine/LevelPlan.h"
#include "raster/PlanMapper.h"

#include <cstdint>
#include <vector>

namespace quarnel {

class AnimationManager;
class Camera;
class Map;
class PartikelManager;
class Renderer;
class Text;

class PlanOverlay {
public:
    static constexpr std::int32_t Margin = 12; // pixels left free around the plan

    virtual ~PlanOverlay() = default;

    // Fills the frame's lines and squares for a picture of width x height pixels and returns the
    // renderer's copy of the finished picture with them drawn over it and the texts (null: none)
    // over them; the level's plan is made on the first call.
    const std::uint8_t* draw(const Map& map, const AnimationManager* animations,
                             const PartikelManager* particles, const Camera& camera, Renderer& renderer,
                             const std::uint8_t* picture, int width, int height, const Text* overlay,
                             const Text* notice);
    // The last frame's lines and squares, the camera's square last.
    const std::vector<PlanMapper::Line>& getLines() const { return lines; }
    const std::vector<PlanMapper::Square>& getSquares() const { return squares; }
    const LevelPlan& getPlan() const { return plan; }

private:
    LevelPlan plan;
    bool built = false;
    std::vector<PlanMapper::Line> lines;     // this frame's; keeps its storage
    std::vector<PlanMapper::Square> squares; // this frame's; keeps its storage
};

} // namespace quarnel
