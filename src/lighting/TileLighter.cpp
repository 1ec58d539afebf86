// Sampling one tile under its zone's point lights: the texture square mapped to world space, each
// sample's attenuated light, the shadow rays to the nudged sample, the sum capped per zone.
#include "lighting/TileLighter.h"

#include "geometry/Matrix.h"
#include "geometry/Plane.h"
#include "geometry/TextureAxes.h"
#include "geometry/Vec.h"
#include "lighting/LightMapBaker.h"
#include "lighting/LightPoint.h"
#include "world/Tile.h"
#include "world/Zone.h"

#include <algorithm>
#include <memory>

namespace quarnel {

namespace {

constexpr int GridSide = LightMapBaker::GridSide;
constexpr float SampleStep = 0.03125f; // 1 / 32: u and v from one sample to the next
static_assert(GridSide == Tile::LightGridSide);

} // namespace

std::uint8_t TileLighter::lowByteOf(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return 0;
    }
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

bool TileLighter::castsShadow(const Tile& tile) {
    if (tile.vertexCount < 3) {
        return false;
    }
    const Vertex* w = tile.vertices.data();
    Vec area;
    for (int i = 1; i + 1 < tile.vertexCount; ++i) {
        Vec e1;
        Vec e2;
        Vec::difference(w[0], w[i], e1);
        Vec::difference(w[0], w[i + 1], e2);
        Vec part;
        Vec::cross(e1, e2, part);
        area.x += part.x;
        area.y += part.y;
        area.z += part.z;
    }
    return !(area.x == 0.0f && area.y == 0.0f && area.z == 0.0f);
}

std::size_t TileLighter::collectOccluders(const Job& job, const Vec& lightPos, bool prepare) {
    occluders.clear();
    std::size_t count = 0;
    const Tile& tile = *job.tile;
    const Zone& zone = *job.zone;
    frustum.fromPointAndPolygon(lightPos, tile);
    for (const std::uint32_t i : *job.casters) {
        const Tile& other = *zone.tiles[i];
        if (&other == &tile) {
            continue;
        }
        ++lookedAt;
        if (other.classify(lightPos) != PlaneSide::Front && frustum.intersectsTile(other)) {
            ++count;
            if (prepare) {
                occluders.emplace_back();
                occluders.back().prepare(lightPos, other);
            }
        }
    }
    return count;
}

std::size_t TileLighter::countOccluders(const Job& job) {
    std::size_t count = 0;
    for (const std::unique_ptr<LightPoint>& light : job.zone->lights) {
        if (light->castsShadows == 1 && job.tile->classify(light->position) != PlaneSide::Front) {
            count += collectOccluders(job, light->position, false);
        }
    }
    return count;
}

std::size_t TileLighter::lightAll(const Job& job) {
    std::size_t found = 0;
    for (const std::unique_ptr<LightPoint>& each : job.zone->lights) {
        found += light(job, *each);
    }
    return found;
}

std::size_t TileLighter::light(const Job& job, const LightPoint& light) {
    Tile& tile = *job.tile;
    const std::uint8_t maxByte = job.maxByte;
    const Vec& lightPos = light.position;
    if (tile.classify(lightPos) == PlaneSide::Front) {
        return 0;
    }

    // The tiles that can lie between the light and this tile.
    occluders.clear();
    if (light.castsShadows == 1) {
        collectOccluders(job, lightPos, true);
    }

    // Texture coordinates to world space: per axis, the change of the coordinate per unit of u and of v.
    const Vertex& va = tile.vertices[0];
    const Vertex& vb = tile.vertices[1];
    const Vertex& vc = tile.vertices[2];
    const TextureAxes axes = TextureAxes::fromPoints({va, vb, vc}, {va.u, vb.u, vc.u}, {va.v, vb.v, vc.v});
    const Vec& uAxis = axes.alongU;
    const Vec& vAxis = axes.alongV;
    Vec normalAxis;
    Vec::cross(uAxis, vAxis, normalAxis);
    Matrix toWorld;
    toWorld.fromColumns(uAxis, vAxis, normalAxis);
    toWorld.setTranslation(va);

    std::uint8_t* grid = tile.lightGrid.data();
    std::size_t lastBlocker = 0;
    float v = 0.0f;
    for (int b = 0; b < GridSide; ++b) {
        float u = 0.0f;
        for (int a = 0; a < GridSide; ++a) {
            Vec sample(u - va.u, v - va.v, 0.0f);
            toWorld.transform(sample);

            std::uint8_t& cell = grid[a * GridSide + b];
            Vec toLight;
            Vec::difference(sample, lightPos, toLight);
            const float distance = toLight.length();
            const float intensity = light.attenuation(distance);
            std::uint8_t add = lowByteOf(static_cast<double>(intensity) * 255.0 + 0.5);

            // Whether the light reaches the sample matters only when it would change it. Any
            // blocking occluder will do, so the last one that blocked is asked first.
            if (add != 0 && cell < maxByte && !occluders.empty()) {
                Vec nudged(sample);
                nudged.x = nudged.x > lightPos.x ? nudged.x - 1.0f : nudged.x + 1.0f;
                nudged.y = nudged.y > lightPos.y ? nudged.y - 1.0f : nudged.y + 1.0f;
                nudged.z = nudged.z > lightPos.z ? nudged.z - 1.0f : nudged.z + 1.0f;
                // The segment from the light to the nudged sample, as segmentHitsQuad takes it.
                Vec direction;
                Vec::difference(lightPos, nudged, direction);
                const float dist = direction.length();
                direction.normalize();
                if (occluders[lastBlocker].blocks(direction, dist)) {
                    add = 0;
                } else {
                    for (std::size_t i = 0; i < occluders.size(); ++i) {
                        if (i != lastBlocker && occluders[i].blocks(direction, dist)) {
                            add = 0;
                            lastBlocker = i;
                            break;
                        }
                    }
                }
            }

            const int sum = static_cast<int>(cell) + static_cast<int>(add);
            cell = static_cast<std::uint8_t>(std::min(sum, static_cast<int>(maxByte)));
            if (cell != 0) {
                tile.lightGridUsed = true;
            }
            u += SampleStep;
        }
        v += SampleStep;
    }
    return occluders.size();
}

} // namespace quarnel
