// An emitter at a point of a zone: its kind picks one of six built-in recipes that make its
// particles once, at load time; each frame of its zone it moves, transforms and projects them.
#pragma once

#include "effects/Partikel.h"
#include "geometry/Vec.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quarnel {

class DataInputStream;
class Matrix;
class Sprite;

class PartikelSystem {
public:
    static constexpr int maxSprites = 50;
    using SpriteList = std::vector<std::unique_ptr<Sprite>>;

    PartikelSystem() = default;
    virtual ~PartikelSystem() = default;
    PartikelSystem(const PartikelSystem&) = delete;
    PartikelSystem& operator=(const PartikelSystem&) = delete;

    // Reads one system record; its indices name sprites of the list read before it. Indices
    // naming no sprite of that list, or a sprite without pixels, are logged and not kept; a
    // sprite count outside 0 to 50 keeps none. Catches and logs every failure.
    void load(DataInputStream& stream, const SpriteList& sprites);
    // After load: makes the particles of the kind and gives each
    // the pictures of spriteIndices (indices outside sprites are passed over).
    void emit(const SpriteList& sprites);
    // The particle pass: every particle advances one frame, in list order.
    void update();
    // The particle pass with the frame's translation, yaw and pitch matrices, in that order.
    void transform(const Matrix& first, const Matrix& second, const Matrix& third);
    // The particle pass with the frustum's projection distance: projects every particle.
    void project(float distance);

    std::int32_t zone = 0;                                // id of the zone in which the system is active
    std::vector<std::unique_ptr<Partikel>> particles;     // made by emit
    std::int32_t kind = 0;                                // emitter recipe 2 to 7; others make no particles
    std::int32_t particleCount = 1;                       // number of particles the kind makes
    Vec position;                                         // emitter position
    Vec eyePosition;                                      // position after the frame's view transforms
    std::int32_t spriteCount = 0;                         // used entries of spriteIndices
    std::array<std::int32_t, maxSprites> spriteIndices{}; // positions in the manager's sprite list
};

} // namespace quarnel
