// The level seen from above, in world units (x across, z up the plan): floor outlines, walls,
// portals, windows, doors and moving tiles as segments, lights and particle systems as marks, each
// in the height band of its zone. It draws nothing itself: the engine's plan pass and the
// inspector's SVG writer both draw from it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace quarnel {

class AnimationManager;
class Map;
class PartikelManager;
class Tile;
class Vertex;
class Zone;

class LevelPlan {
public:
    enum class Kind : std::uint8_t { Floor, SkyFloor, Wall, Portal, Window, Door, Moving, Light, Particles };

    // One line of the plan, from (x0, z0) to (x1, z1).
    struct Segment {
        float x0 = 0.0f;
        float z0 = 0.0f;
        float x1 = 0.0f;
        float z1 = 0.0f;
        Kind kind = Kind::Wall;
        std::int32_t band = 0;
    };
    // A point of the plan: a light or a particle system.
    struct Mark {
        float x = 0.0f;
        float z = 0.0f;
        Kind kind = Kind::Light;
        std::int32_t band = 0;
    };
    // The smallest box of a band's drawable corners, in world x and z.
    struct Box {
        float minX = 0.0f;
        float minZ = 0.0f;
        float maxX = 0.0f;
        float maxZ = 0.0f;
        bool empty = true;
        void add(float x, float z);
    };
    // Zones whose heights overlap are one band; a zone that only touches another's floor or
    // ceiling is not. Each entry is the lowest and highest y of one band, lowest band first; the
    // second list gives each zone's band by its position in the map.
    struct Bands {
        std::vector<std::pair<float, float>> heights;
        std::vector<int> ofZone;
    };

    virtual ~LevelPlan() = default;

    // The plan of the level the map holds now; animations (may be null) tell doors and moving
    // tiles from walls, particles (may be null) give the systems' marks.
    void build(const Map& map, const AnimationManager* animations, const PartikelManager* particles);

    const std::vector<Segment>& getSegments() const { return segments; }
    const std::vector<Mark>& getMarks() const { return marks; }
    const Bands& getBands() const { return bands; }
    // The box of one band (an empty box for a band the plan does not have).
    Box boxOf(int band) const;
    // The band of a point: its zone's band when the map has the zone, else the first band whose
    // heights hold y, else band 0 (-1 for a plan without bands).
    int bandOf(const Map& map, std::int32_t zone, float y) const;

    static Bands heightBands(const Map& map);
    // Whether every stored corner lies at a finite place, so the tile can be drawn.
    static bool drawable(const Tile& tile);
    // A floor seen from above: a floor tile whose visible side faces up, at a finite place.
    static bool isFloor(const Tile& tile);
    // The two stored corners farthest apart in plan: a vertical tile's line on the floor.
    static std::pair<const Vertex*, const Vertex*> planLine(const Tile& tile);
    // The lowest and the highest y of a zone's tiles; (0, 0) for a zone without tiles.
    static std::pair<float, float> heightRange(const Zone& zone);
    // Where a light stops adding to its zone's light map: the distance at which its attenuation,
    // with the constant term the bake gives it (1 / pointWeight), falls below half a level
    // (1 / 510); negative when it never does.
    static double reach(float pointWeight, float linear, float quadratic);
    // What a wall tile is in plan: a door (its animation only moves it), a moving tile (its
    // animation turns it) or a wall.
    static Kind wallKind(const Tile& tile, const AnimationManager* animations);

private:
    std::vector<Segment> segments;
    std::vector<Mark> marks;
    Bands bands;
    std::vector<Box> boxes; // per band
};

} // namespace quarnel
