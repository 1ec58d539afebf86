/*
 * Moves the camera's view and the settings from one engine to another in two steps: of() copies
 * them out by value, so the first engine may go afterwards, and giveTo() writes them into the
 * second. The switches and brightness are applied first, whatever becomes of the camera. The
 * camera follows only once a zone that the new map has is settled, with zoneBelow() searching the
 * floors under the old position where the wanted zone cannot be used. Since that choice comes
 * before the first write to the camera, a failed search leaves it untouched.
 */
#include "engine/ReloadView.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "world/Map.h"
#include "world/Tile.h"
#include "world/Zone.h"

#include <cstddef>

namespace quarnel {

// Without a camera or a map the matching fields keep their initial values, such as zone 0, all
// light switches on and map brightness 1.
ReloadView ReloadView::of(const Engine& engine) {
    ReloadView v;
    const Camera* camera = engine.camera.get();
    const Map* map = engine.map.get();
    if (camera) {
        v.position = camera->position;
        v.heading = camera->heading;
        v.viewDirection = camera->viewDirection;
        v.zone = camera->currentZone;
        v.states[0] = camera->walkState;
        v.states[1] = camera->climbState;
        v.states[2] = camera->strafeState;
        v.states[3] = camera->turnState;
        v.states[4] = camera->pitchState;
        v.bobCounter = camera->bobCounter;
        v.bobOffset = camera->bobOffset;
    }
    if (map) {
        v.lightSwitches[0] = map->ambientOn;
        v.lightSwitches[1] = map->directionalOn;
        v.lightSwitches[2] = map->lightMapsOn;
        v.mapBrightness = map->brightness;
    }
    v.mouseTotalX = engine.mouseTotalX;
    v.mouseTotalY = engine.mouseTotalY;
    v.statisticsOn = engine.statisticsOn;
    v.planOn = engine.planOn;
    v.brightnessStep = engine.brightness.getStep();
    return v;
}

// Tests a segment 1000000 units straight down against each floor tile and keeps the smallest
// distance. INT32_MIN doubles as the mark that nothing was found yet, so the first hit is taken
// whatever its distance.
std::int32_t ReloadView::zoneBelow(const Map& map, const Vec& point) {
    std::int32_t found = INT32_MIN;
    float nearest = 0.0f;
    const Vec below(point.x, point.y - 1.0e6f, point.z);
    for (const auto& zone : map.zones) {
        for (const auto& tile : zone->tiles) {
            // A tile without vertices is left out here, as the average below divides by the count.
            if (tile->kind != TileKind::Floor || tile->vertexCount <= 0 ||
                !tile->intersectsSegmentStored(point, below)) {
                continue;
            }
            float height = 0.0f;
            for (int i = 0; i < tile->vertexCount; ++i) {
                height += tile->vertices[static_cast<std::size_t>(i)].y;
            }
            // A floor's height is the mean of its corners, exact for a level floor only: corners
            // at 0, 0, 4 and 4 count as 2 wherever the point stands. From y = 10, floors at 8 and
            // 3 give 2 and 7, and the first wins.
            const float distance = point.y - height / static_cast<float>(tile->vertexCount);
            if (found == INT32_MIN || distance < nearest) {
                found = zone->id;
                nearest = distance;
            }
        }
    }
    return found;
}

bool ReloadView::giveTo(Engine& engine, std::int32_t cameraZone) const {
    const ReloadView& old = *this;
    Camera* camera = engine.camera.get();
    Map* map = engine.map.get();
    BrightnessFilter& brightness = engine.brightness;
    engine.statisticsOn = old.statisticsOn;
    engine.planOn = old.planOn;
    // The filter is moved one step at a time until it matches, so at most one of the two loops
    // runs.
    while (brightness.getStep() < old.brightnessStep) {
        brightness.stepUp();
    }
    while (brightness.getStep() > old.brightnessStep) {
        brightness.stepDown();
    }
    if (map) {
        map->ambientOn = old.lightSwitches[0];
        map->directionalOn = old.lightSwitches[1];
        map->lightMapsOn = old.lightSwitches[2];
        map->brightness = old.mapBrightness;
        // The three tables are derived from the brightness, so they are refilled along with it.
        for (int i = 0; i < 256; ++i) {
            const std::int32_t entry = Map::brightnessEntry(i, old.mapBrightness);
            map->brightnessRed[std::size_t(i)] = entry;
            map->brightnessGreen[std::size_t(i)] = entry;
            map->brightnessBlue[std::size_t(i)] = entry;
        }
    }
    if (!camera || !map) {
        return false;
    }
    std::int32_t zone = cameraZone == Canvas3D::sameZone ? old.zone : cameraZone;
    // The request to go by position is tested before findZone(), so that its marker is not looked
    // up as an id.
    if (cameraZone == Canvas3D::zoneByPosition || map->findZone(zone) == nullptr) {
        zone = zoneBelow(*map, old.position);
        if (zone == INT32_MIN || map->findZone(zone) == nullptr) {
            return false;
        }
    }
    camera->position = old.position;
    camera->heading = old.heading;
    camera->viewDirection = old.viewDirection;
    camera->currentZone = zone;
    camera->walkState = old.states[0];
    camera->climbState = old.states[1];
    camera->strafeState = old.states[2];
    camera->turnState = old.states[3];
    camera->pitchState = old.states[4];
    camera->bobCounter = old.bobCounter;
    camera->bobOffset = old.bobOffset;
    engine.mouseTotalX = old.mouseTotalX; // mouse look goes on from where it was
    engine.mouseTotalY = old.mouseTotalY;
    return true;
}

} // namespace quarnel
