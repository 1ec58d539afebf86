// The particle pass inside whole frames: only the systems of the camera's zone move and are
// collected, the collected ones are drawn over the tiles and hidden behind nearer walls.
#include "CanvasFixture.h"

#include "base/Clock.h"
#include "base/VirtualTimeSource.h"
#include "effects/Partikel.h"
#include "effects/PartikelManager.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "engine/Engine.h"
#include "levelfile/LevelData.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace quarnel {
namespace {

using Bgr = std::array<int, 3>;
constexpr Bgr spriteColour = {250, 3, 1}; // blue 250, green 3, red 1: no wall shows it

// The minimal room (zone 1, walls at +-256, camera at (0, 64, 0) looking along +z) with one opaque
// 8 x 8 sprite and the systems given.
LevelData roomWith(const std::vector<ParticleSystemRecord>& systems) {
    LevelData level = LevelData::minimal();
    SpriteRecord sprite;
    sprite.width = 8;
    sprite.height = 8;
    for (int i = 0; i < 64; ++i) {
        sprite.pixels.insert(sprite.pixels.end(), {255, static_cast<std::uint8_t>(spriteColour[2]),
                                                   static_cast<std::uint8_t>(spriteColour[1]),
                                                   static_cast<std::uint8_t>(spriteColour[0])});
    }
    level.sprites.push_back(sprite);
    level.particleSystems = systems;
    return level;
}

// A still particle for ever (kind 3) or a ballistic one (kind 2) at a point of a zone.
ParticleSystemRecord still(std::int32_t zone, double x, double z) {
    return {zone, 3, {x, 64.0, z}, {0}};
}
ParticleSystemRecord flying(std::int32_t zone, double x, double z) {
    return {zone, 2, {x, 64.0, z}, {0}};
}

class ParticlePassTest : public test::CanvasFixture {
protected:
    void SetUp() override { start(clock); }
    // Frames 10 ms apart: a new particle is armed in the first and born in the second.
    void frames(int count) { CanvasFixture::frames(clock, count); }
    Partikel* particleOf(std::size_t system) const {
        return PartikelManager::instance()->systems.at(system)->particles.at(0).get();
    }
    Bgr pixel(int column, int row) const {
        const std::uint8_t* p = canvas->getPixels() + row * Canvas3D::stride + column * 3;
        return {p[0], p[1], p[2]};
    }

    VirtualTimeSource clock{1000};
};

// Picture columns of particles at x = -60 and x = 60, depth 200: 320 -+ 60 x 554 / 200.
constexpr int leftColumn = 154;
constexpr int rightColumn = 486;

TEST_F(ParticlePassTest, OnlyTheCameraZonesSystemsMoveAndAreDrawn) {
    load(roomWith({still(1, -60, 200), flying(2, 60, 200), still(1, 0, -100)}));
    frames(2);
    Partikel* here = particleOf(0);
    Partikel* elsewhere = particleOf(1);
    Partikel* behindEye = particleOf(2);
    // The pass collected the particle ahead; the one behind the eye is outside the view.
    EXPECT_EQ(engine->getVisibleParticles(), (std::vector<Partikel*>{here}));
    EXPECT_TRUE(here->isAlive());
    EXPECT_FLOAT_EQ(here->eyePosition.z, 200.0f);
    EXPECT_EQ(pixel(leftColumn, 200), spriteColour);
    // The system of zone 2 was never updated, transformed or projected.
    EXPECT_FALSE(elsewhere->isAlive());
    EXPECT_EQ(elsewhere->delayStart, 0u);
    EXPECT_EQ(elsewhere->position.x, 60.0f);
    EXPECT_EQ(elsewhere->eyePosition.z, 0.0f);
    EXPECT_NE(pixel(rightColumn, 200), spriteColour);
    EXPECT_TRUE(behindEye->isAlive()); // its zone's systems all move, seen or not

    // In zone 2 (a zone the map does not have) the other system moves and the first stands still.
    const Vec herePosition = here->position;
    const Vec hereEye = here->eyePosition;
    engine->getCamera()->currentZone = 2;
    frames(4);
    EXPECT_TRUE(elsewhere->isAlive());
    EXPECT_GT(elsewhere->position.x, 60.0f); // kind 2 flies off at 5 units per update
    EXPECT_EQ(here->position.x, herePosition.x);
    EXPECT_EQ(here->eyePosition.z, hereEye.z);
    EXPECT_EQ(engine->getVisibleParticles(), (std::vector<Partikel*>{elsewhere}));
}

TEST_F(ParticlePassTest, AParticleBehindAWallIsHiddenByIt) {
    // Straight ahead at depth 400, behind the far wall at 256, but inside the view frustum.
    for (const bool wall : {true, false}) {
        SCOPED_TRACE(wall);
        canvas.reset();
        canvas.reset(Canvas3D::instance());
        LevelData level = roomWith({still(1, 60, 400)});
        if (!wall) {
            level.zones[0].tiles.erase(level.zones[0].tiles.begin() + 5); // the far wall
        }
        load(level);
        frames(2);
        ASSERT_EQ(engine->getVisibleParticles().size(), 1u);
        EXPECT_EQ(pixel(320 + 60 * 554 / 400, 200) == spriteColour, !wall);
    }
}

TEST_F(ParticlePassTest, TheVisibleListKeepsItsStorage) {
    load(roomWith({still(1, -60, 200), still(1, 60, 200), still(1, 0, 150)}));
    frames(2);
    ASSERT_EQ(engine->getVisibleParticles().size(), 3u);
    const Partikel* const* storage = engine->getVisibleParticles().data();
    engine->getCamera()->currentZone = 7;
    frames(1);
    EXPECT_TRUE(engine->getVisibleParticles().empty()); // emptied at the start of every frame
    engine->getCamera()->currentZone = 1;
    frames(1);
    EXPECT_EQ(engine->getVisibleParticles().data(), storage);
    EXPECT_EQ(engine->getVisibleParticles().size(), 3u);
}

} // namespace
} // namespace quarnel
