/*
 * Turns one system record into particles with a motion recipe and pictures, then passes each frame
 * step on to them. Loading has to come before emit, which picks the recipe by kind, starts the
 * particles at position and hands out the pictures whose indices were kept. A bad zone, count or
 * index is logged and reading goes on, so the stream still ends up at the next record. In a frame,
 * projecting relies on the eye positions that transform leaves in the particles.
 */
#include "effects/PartikelSystem.h"

#include "base/Logging.h"
#include "effects/Random.h"
#include "effects/Sprite.h"
#include "geometry/Matrix.h"
#include "io/DataInputStream.h"
#include "io/GuardedReader.h"
#include "world/Map.h"

#include <string>

namespace quarnel {

namespace {

constexpr GuardedReader reader("PartikelSystem::load");

// Without a map this is false for every id, which only causes a log line; the record is read all
// the same.
bool zoneExists(std::int32_t id) {
    return Map::instance() != nullptr && Map::instance()->findZone(id) != nullptr;
}

} // namespace

void PartikelSystem::load(DataInputStream& stream, const SpriteList& sprites) {
    if (reader.failsAtEnd(stream)) { // the same line and the same empty record as a failed read
        return;
    }
    reader.run([&] {
        zone = stream.readInt();
        if (!zoneExists(zone)) {
            reader.problem(stream,
                           "zone " + std::to_string(zone) +
                               " names no zone of the level; the system shows only while the camera is in a "
                               "zone of that id");
        }
        kind = stream.readInt();
        position.x = static_cast<float>(stream.readDouble());
        position.y = static_cast<float>(stream.readDouble());
        position.z = static_cast<float>(stream.readDouble());
        const std::int32_t n = stream.readInt();
        // This bound also protects spriteIndices, as the loop below stores at most n entries. A
        // negative n skips nothing, since the loop here does not run.
        if (n < 0 || n > maxSprites) {
            reader.problem(stream, "sprite count " + std::to_string(n) + " is outside 0 to " +
                                       std::to_string(maxSprites) + "; the system keeps no pictures");
            for (std::int32_t j = 0; j < n; ++j) {
                stream.readInt(); // stay in step with the next record; a short file ends here
            }
        } else {
            for (std::int32_t j = 0; j < n; ++j) {
                const std::int32_t index = stream.readInt();
                // Refused indices leave no gap: with 10 usable sprites, the list 4, 99, 7 is kept
                // as 4, 7 and spriteCount becomes 2.
                if (index < 0 || static_cast<std::size_t>(index) >= sprites.size()) {
                    reader.problem(stream, "sprite index " + std::to_string(index) + " names no sprite (" +
                                               std::to_string(sprites.size()) + " loaded)");
                } else if (!sprites[static_cast<std::size_t>(index)]->hasPixels()) {
                    reader.problem(stream, "sprite index " + std::to_string(index) +
                                               " names a sprite without pixels");
                } else {
                    spriteIndices[static_cast<std::size_t>(spriteCount)] = index;
                    ++spriteCount;
                }
            }
        }
        // Other kinds make no particles, so missing pictures do not matter for them.
        if (kind >= 2 && kind <= 7 && spriteCount == 0) {
            reader.problem(stream, "system of kind " + std::to_string(kind) +
                                       " has no usable pictures; its particles are never drawn");
        }
    });
}

namespace {

// How many particles each emitter kind owns; kinds without a recipe own none.
std::int32_t particlesOfKind(std::int32_t kind) {
    switch (kind) {
    case 2:
    case 3:
    case 7:
        return 1;
    case 4:
        return 10;
    case 5:
        return 3;
    case 6:
        return 5;
    default:
        return 0;
    }
}

// The recipe of a kind for particle i, starting from the emitter position.
void setUp(Partikel& p, std::int32_t kind, std::uint32_t i, const Vec& origin) {
    const Vec zero;
    switch (kind) {
    case 2:
        p.setMotion(origin, Vec(5.0f, 5.0f, 0.0f), Vec(0.0f, 0.1f, 0.0f));
        p.life = 10000;
        break;
    case 3:
        p.setMotion(origin, zero, zero);
        p.framePeriod = 50;
        break;
    case 4:
        // Sideways parts run from -5 to 4 against 80 to 99 upwards, so after scaling to length 10
        // the particles rise almost straight up before gravity turns them.
        p.setRandomMotion(origin, 10.0f, Vec(-5.0f, 80.0f, -5.0f), Vec(5.0f, 100.0f, 5.0f),
                          Vec(0.0f, 0.4f, 0.0f));
        p.life = static_cast<std::uint32_t>(Random::rand() % 5000); // after the first velocity's three draws
        p.scaleWithDistance = 0;
        break;
    case 5: {
        Vec up(0.0f, 1.0f, 0.0f);
        up.normalize();
        up.scale(2.0f);
        p.setMotion(origin, up, zero);
        p.life = 500;
        // The particles wait 0, 250 and 500 ms before each birth. As the wait follows every death,
        // their cycles last about 500, 750 and 1000 ms and drift apart.
        p.delay = i * 250;
        p.scaleWithDistance = 1;
        p.scale = 0.5f;
        p.fade = 1;
        break;
    }
    case 6:
        // The y range has width 1, and any draw modulo 1 is 0, so these particles move
        // horizontally at 1.5 units per update.
        p.setRandomMotion(origin, 1.5f, Vec(-5.0f, 0.0f, -5.0f), Vec(5.0f, 1.0f, 5.0f), zero);
        p.life = 10000;
        p.delay = i * 2000;
        p.fade = 1;
        break;
    case 7:
        p.setMotion(origin, zero, zero);
        // The wait happens once: with life left at 0, the particle appears after ten seconds and
        // stays.
        p.delay = 10000;
        p.framePeriod = 100;
        break;
    default:
        break;
    }
}

} // namespace

// Particles are appended, not replaced, so a second call would add another set and give the
// earlier particles the pictures again.
void PartikelSystem::emit(const SpriteList& sprites) {
    particleCount = particlesOfKind(kind);
    particles.reserve(particles.size() + static_cast<std::size_t>(particleCount));
    for (std::int32_t i = 0; i < particleCount; ++i) {
        auto p = std::make_unique<Partikel>();
        setUp(*p, kind, static_cast<std::uint32_t>(i), position);
        particles.push_back(std::move(p));
    }
    // The clamp keeps j inside spriteIndices whatever the public spriteCount holds.
    const std::int32_t count = spriteCount < 0 ? 0 : (spriteCount > maxSprites ? maxSprites : spriteCount);
    for (const auto& p : particles) {
        for (std::int32_t j = 0; j < count; ++j) {
            const std::int32_t index = spriteIndices[static_cast<std::size_t>(j)];
            if (index >= 0 && static_cast<std::size_t>(index) < sprites.size()) {
                p->addImage(sprites[static_cast<std::size_t>(index)].get()); // refuses sprites without pixels
            }
        }
    }
}

// List order matters because births with random velocity draw from one shared sequence.
void PartikelSystem::update() {
    for (const auto& p : particles) {
        p->update();
    }
}

void PartikelSystem::transform(const Matrix& first, const Matrix& second, const Matrix& third) {
    // Working on a copy leaves the world position intact for the next frame.
    eyePosition.assign(position);
    first.transform(eyePosition);
    second.transform(eyePosition);
    third.transform(eyePosition);
    for (const auto& p : particles) {
        p->transform(first, second, third);
    }
}

void PartikelSystem::project(float distance) {
    for (const auto& p : particles) {
        p->project(distance);
    }
}

} // namespace quarnel
