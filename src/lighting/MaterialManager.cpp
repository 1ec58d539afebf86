/*
 * Loads the level's textures and then its materials, and finds the texture a material shows at the
 * moment. The order matters, because each material checks its positions against the textures
 * already held. A lookup goes from material position to the material's current texture position to
 * the texture, and gives null if a step fails or the texture cannot be drawn. Flip-books move only
 * through advanceFlipBooks, so lookups between two calls agree.
 */
#include "lighting/MaterialManager.h"

#include "base/Logging.h"
#include "io/DataInputStream.h"
#include "io/GuardedReader.h"
#include "io/LevelFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quarnel {

namespace {

constexpr GuardedReader reader("MaterialManager::load");

// A record count from the file, refused when negative and cut to what the bytes left can hold
// (the records' own readers swallow failures, so an absurd count would otherwise spin on).
int checkedCount(DataInputStream& in, int count, std::int64_t minRecordBytes, const char* what) {
    if (count < 0) {
        reader.problem(in, std::string(what) + " count " + std::to_string(count) + " is negative; none read");
        return 0;
    }
    // Uses the smallest possible record, so this is an upper limit: 900 bytes left and a minimum
    // of 9 allow 100 records, however many are claimed.
    const std::int64_t fit = in.remaining() / minRecordBytes;
    if (count > fit) {
        reader.shortfall(in, std::string(what) + " count " + std::to_string(count) + " exceeds the " +
                                 std::to_string(fit) + " records the remaining " +
                                 std::to_string(in.remaining()) + " bytes can hold; reading " +
                                 std::to_string(fit));
        // Fits an int, being smaller than count.
        return static_cast<int>(fit);
    }
    return count;
}

} // namespace

MaterialManager::~MaterialManager() = default;

void MaterialManager::load(DataInputStream& in) {
    reader.run([&] {
        const int textureCount = checkedCount(in, in.readInt(), LevelFormat::textureRecordBytes, "texture");
        for (int i = 0; i < textureCount; ++i) {
            // Taken before the read moves the stream on, so the message points at the start of the
            // record.
            const std::int64_t recordStart = in.position();
            auto texture = std::make_unique<Texture>();
            texture->load(in);
            // A height of 0 means no pixels were allocated, so the width is not what keeps that
            // texture from being drawn.
            if (texture->height > 0 && texture->widthShift == 0) {
                reader.problem(recordStart, "texture " + std::to_string(textures.size()) + " has width " +
                                                std::to_string(texture->width) +
                                                ", not 32, 64, 128, 256 or 512; it is never drawn");
            }
            // Kept even when it cannot be drawn; leaving it out would shift the positions that
            // materials use for later textures.
            textures.push_back(std::move(texture));
        }
        const int materialCount = checkedCount(in, in.readInt(), LevelFormat::materialRecordBytes, "material");
        for (int i = 0; i < materialCount; ++i) {
            auto material = std::make_unique<Material>();
            material->load(in, textures.size());
            materials.push_back(std::move(material));
        }
    });
}

void MaterialManager::clearTextures() {
    // Materials keep their positions, which the range check in shownTexture then turns into null.
    // Texture pointers obtained earlier must not be used after this.
    textures.clear();
}

Texture* MaterialManager::shownTexture(int materialPosition) const {
    if (materialPosition < 0 || static_cast<std::size_t>(materialPosition) >= materials.size()) {
        return nullptr;
    }
    const int position = materials[static_cast<std::size_t>(materialPosition)]->currentTextureIndex();
    if (position < 0 || static_cast<std::size_t>(position) >= textures.size()) {
        return nullptr;
    }
    Texture* texture = textures[static_cast<std::size_t>(position)].get();
    return texture->isDrawable() ? texture : nullptr;
}

const Texture* MaterialManager::getTexture(int materialPosition) const {
    return shownTexture(materialPosition);
}

Texture* MaterialManager::getTexture(int materialPosition) {
    return shownTexture(materialPosition);
}

void MaterialManager::advanceFlipBooks(std::span<const std::uint8_t> shown) {
    // The lists may differ in length; materials beyond the end of shown count as not shown and
    // keep their frame.
    const std::size_t count = std::min(shown.size(), materials.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (shown[i] != 0) {
            materials[i]->advance();
        }
    }
}

} // namespace quarnel
