// Materials for tests and benchmarks that need textures of given sizes without a level file.
// Header only, so that the benchmarks can use it without linking the test support library.
#pragma once

#include "lighting/Image.h"
#include "lighting/Material.h"
#include "lighting/MaterialManager.h"
#include "lighting/Texture.h"

#include <memory>

namespace quarnel::test {

// A material showing one new blank texture of width x height palette indices, appended to the
// manager's lists: its position is the material count before the call.
inline void addMaterial(MaterialManager& materials, int width, int height) {
    auto texture = std::make_unique<Texture>();
    texture->create(width, Image::Indexed8, height);
    auto material = std::make_unique<Material>();
    material->textureIndices.push_back(static_cast<int>(materials.textures.size()));
    materials.textures.push_back(std::move(texture));
    materials.materials.push_back(std::move(material));
}

} // namespace quarnel::test
