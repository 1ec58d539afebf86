// The single table of the level's textures and materials: reads the materials section and is
// the only way the rest of the engine reaches a texture, through getTexture. The flip-books move
// only when the engine advances them, once per frame.
#pragma once

#include "base/SingleInstance.h"
#include "lighting/Material.h"
#include "lighting/Texture.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quarnel {

class DataInputStream;

class MaterialManager : public SingleInstance<MaterialManager> {
public:
    virtual ~MaterialManager();

    // Called by the map loader for the materials section: textures, then materials, appended
    // to the lists. Never throws; failures are logged, what was read stays.
    void load(DataInputStream& in);
    // Called by the map loader before it reads a level: deletes every texture (materials stay).
    void clearTextures();
    // The texture that the material at this position shows now; asking changes nothing, so
    // every lookup of a frame sees the same texture. nullptr for an unknown position, a material
    // without textures, a texture position that is no longer in the list, or a texture the
    // mappers cannot draw: such tiles are not drawn.
    const Texture* getTexture(int materialPosition) const;
    // The same texture, to be shifted.
    Texture* getTexture(int materialPosition);
    // Once per frame: the flip-book of every material whose entry in shown is non-zero moves on
    // when its trigger fires; the others wait until a frame shows them. Entries past the end of
    // either list are ignored.
    void advanceFlipBooks(std::span<const std::uint8_t> shown);

    std::vector<std::unique_ptr<Texture>> textures;   // in file order; addressed by position
    std::vector<std::unique_ptr<Material>> materials; // in file order; tiles' materialId is a position

private:
    friend class SingleInstance<MaterialManager>;
    MaterialManager() = default;
    // Both getTextures: the lookup, whose texture the owner may change.
    Texture* shownTexture(int materialPosition) const;
};

} // namespace quarnel
