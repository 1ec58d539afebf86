// Small level files that ask for unbounded work or memory: written with the level writer by the
// tests, the seed corpus and the measurements, so that no such file is kept in the sources.
#pragma once

#include "levelfile/LevelData.h"

namespace quarnel::test {

// One zone: `receivers` floor squares stacked at y = 0, 255 shadow-casting lights above them whose
// contributions add 1 to a sample each, and `blockers` one-vertex tiles between the two, inside
// every light's cone through the floor, which never block a ray.
LevelData bakeFlood(int receivers, int blockers);

// The same lights and receivers with `bystanders` small triangles off to the side: each costs a
// frustum test per receiver and light but lies in no light's cone.
LevelData bakeCrowd(int receivers, int bystanders);

// One zone of the minimal level's box and `receivers` one-vertex tiles, which cast no shadow but
// are sampled, under `lights` lights (casting shadows or not), with `casters` small squares below
// the lights that face away from them: no tile of the zone can shadow a receiver, and every light
// lies in front of every caster.
LevelData bakeSkips(int receivers, int casters, int lights, bool shadows);

// A chain of `depth` zones, each with `fan` open portals on one wall into the next, every one of
// them in view: the paths through the chain multiply. `emptyZones` more zones without tiles raise
// the zone-visit budget.
LevelData portalFan(int depth, int fan, int emptyZones);

// `count` particle systems of one everlasting particle each, right before the eye, whose sprite
// covers the whole picture.
LevelData particleWall(int count);

// `count` copies of one wall square right before the eye, each covering the whole picture.
LevelData overlappingTiles(int count);

// `tiles` small floor tiles of one zone in view, all showing one texture of width x height texels:
// every tile gets a surface of its own, of the texture's size.
LevelData largeSurfaces(int tiles, int width, int height);

// Zone 1 with `portals` tiny portals before the eye into the last of `zones` more zones without
// tiles: portals whose edges are too short to narrow the view, each followed every frame.
LevelData portalsIntoLastZone(int zones, int portals);

// A chain of `zones` zones, each holding one tiny portal before the eye into the next: every frame
// goes down the whole chain.
LevelData portalChain(int zones);

// `animations` animations of kinds the engine does not know (1000 on) and `tiles` tiny wall tiles
// before the eye, all placed by the last of them.
LevelData animatedTiles(int animations, int tiles);

// `count` animations of kind 1, which links to kind 2, which none of them is.
LevelData danglingLinks(int count);

} // namespace quarnel::test
