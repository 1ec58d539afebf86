/*
 * Builds a cube of six tiles around the origin and gives each tile a material id read from the
 * level. The materials must already be loaded when load runs, because every id is checked against
 * their current number.
 */
#include "effects/SkyBox.h"

#include "base/Logging.h"
#include "io/DataInputStream.h"
#include "io/GuardedReader.h"
#include "lighting/MaterialManager.h"

#include <string>

namespace quarnel {

namespace {
constexpr GuardedReader reader("SkyBox::load");
} // namespace

SkyBox::SkyBox() {
    const float s = halfSize;
    // The eight corners: l/r for x = -s/s, b/t for y = -s/s, n/f for z = -s/s.
    const Vec ltn(-s, s, -s), ltf(-s, s, s), lbf(-s, -s, s), lbn(-s, -s, -s);
    const Vec rtn(s, s, -s), rtf(s, s, s), rbf(s, -s, s), rbn(s, -s, -s);
    // The ids in the level follow this face order: x = -s, z = s, y = -s, y = s, x = s, z = -s.
    // Wall corners list the top edge first, then the bottom edge backwards.
    faces[0] = std::make_unique<Tile>(ltn, ltf, lbf, lbn, TileKind::Wall);
    faces[1] = std::make_unique<Tile>(ltf, rtf, rbf, lbf, TileKind::Wall);
    faces[2] = std::make_unique<Tile>(lbf, rbf, rbn, lbn, TileKind::Floor);
    faces[3] = std::make_unique<Tile>(ltn, rtn, rtf, ltf, TileKind::Floor);
    faces[4] = std::make_unique<Tile>(rtf, rtn, rbn, rbf, TileKind::Wall);
    faces[5] = std::make_unique<Tile>(rtn, ltn, lbn, rbn, TileKind::Wall);
    for (const auto& face : faces) {
        // The face constructor gave the working vertices their (u, v); keep them for resetWork.
        face->storeWork();
    }
}

void SkyBox::load(DataInputStream& stream) {
    reader.run([&] {
        // Without a material manager the count is 0, so every id is refused.
        const std::size_t materialCount =
            MaterialManager::instance() ? MaterialManager::instance()->materials.size() : 0;
        for (int f = 0; f < faceCount; ++f) {
            const std::int32_t material = stream.readInt();
            if (material < 0 || static_cast<std::size_t>(material) >= materialCount) {
                reader.problem(stream, "face " + std::to_string(f) + " names material " +
                                           std::to_string(material) + " of " + std::to_string(materialCount) +
                                           "; the face keeps material 0");
                faces[static_cast<std::size_t>(f)]->materialId = 0;
                // The id has already been consumed, so the next read belongs to the next face.
                continue;
            }
            faces[static_cast<std::size_t>(f)]->materialId = material;
        }
    });
}

} // namespace quarnel
