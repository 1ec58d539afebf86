// A material of the level: the textures a tile shows in turn, a flip-book paced by its own
// trigger. Tiles and sky faces name materials by their position in the material manager.
#pragma once

#include "animation/Trigger.h"

#include <cstddef>
#include <vector>

namespace quarnel {

class DataInputStream;

class Material {
public:
    static constexpr int framePeriodMs = 100;
    // Positions outside the texture list that get a log line each; the rest are counted in one line,
    // so a record of garbage costs one line per few bytes no longer.
    static constexpr int reportedDrops = 8;

    // Made by the material manager while it reads the level; the frame trigger starts now.
    Material();
    virtual ~Material() = default;

    // Reads one material record (id, count, texture positions) for the manager, which passes
    // how many textures it holds. Never throws: a failed read is logged and what was read is
    // kept. Positions outside 0 .. textureCount - 1 are logged (the first reportedDrops one by
    // one, the others in a count) and dropped, and a material
    // left without textures is logged; its tiles are not drawn.
    void load(DataInputStream& in, std::size_t textureCount);

    // Moves the flip-book on by one texture when frameTrigger fires (more than 100 ms since it
    // last did); a material without textures stays as it is. At most once per frame.
    void advance();
    // The texture position shown now; -1 for a material without textures.
    int currentTextureIndex() const;

    int id = 0;                      // as read; nothing looks materials up by it
    std::vector<int> textureIndices; // positions in the manager's textures, shown in turn
    Trigger frameTrigger;            // 100 ms per flip-book frame
    int frame = 0;                   // position in textureIndices shown now; out of range shows the first
};

} // namespace quarnel
