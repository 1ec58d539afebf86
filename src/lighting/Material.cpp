/*
 * Reads a material's list of texture positions and steps through it over time. Loading keeps only
 * positions inside the manager's texture list, so the textures must be read first and their number
 * passed in. Afterwards advance moves the shown position on when the trigger fires, and
 * currentTextureIndex turns it into a texture position. An empty list is a valid state that both
 * handle.
 */
#include "lighting/Material.h"

#include "base/Logging.h"
#include "io/DataInputStream.h"
#include "io/GuardedReader.h"
#include "io/LevelFormat.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace quarnel {

namespace {

constexpr GuardedReader reader("Material::load");

} // namespace

Material::Material() {
    frameTrigger.start(framePeriodMs);
}

void Material::load(DataInputStream& in, std::size_t textureCount) {
    if (reader.failsAtEnd(in)) { // the same line and the same empty record as a failed read
        return;
    }
    int dropped = 0; // positions outside the texture list; only the first few get a line each
    // Shared by the end of the loop and the second argument of run. With 20 bad positions, eight
    // get their own line and this one reports the other 12.
    const auto reportFurtherDrops = [&]() {
        if (dropped > reportedDrops) {
            reader.problem(in, "material " + std::to_string(id) + " names " +
                                   std::to_string(dropped - reportedDrops) + " more textures outside the " +
                                   std::to_string(textureCount) + " there are; dropped");
        }
    };
    reader.run(
        [&] {
            id = in.readInt();
            const int count = in.readInt();
            // The loop then has no passes, and the check for an empty list below leaves negative
            // counts out, so the record gets one line, not two.
            if (count < 0) {
                reader.problem(in, "material " + std::to_string(id) + " has a negative texture count " +
                                       std::to_string(count) + "; its tiles are not drawn");
            } else if (count > in.remaining() / LevelFormat::texturePositionBytes) {
                // Read anyway: the stream fails at its end, which is logged like any truncation.
                reader.shortfall(in, "material " + std::to_string(id) + " claims " + std::to_string(count) +
                                         " texture positions but only " + std::to_string(in.remaining()) +
                                         " bytes remain");
            }
            // Bounded by the bytes left, so a garbage count cannot demand a huge allocation.
            textureIndices.reserve(
                static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, in.remaining() / LevelFormat::texturePositionBytes)));
            for (int i = 0; i < count; ++i) {
                const int position = in.readInt();
                if (position < 0 || static_cast<std::size_t>(position) >= textureCount) {
                    if (++dropped <= reportedDrops) {
                        reader.problem(in, "material " + std::to_string(id) + " names texture " +
                                               std::to_string(position) + " but there are " +
                                               std::to_string(textureCount) + " textures; dropped");
                    }
                    // Later positions move up: 2, 99, 4 with 10 textures becomes a flip-book of 2
                    // and 4.
                    continue;
                }
                textureIndices.push_back(position);
            }
            reportFurtherDrops();
            if (count >= 0 && textureIndices.empty()) {
                reader.problem(in,
                               "material " + std::to_string(id) + " has no texture; its tiles are not drawn");
            }
        },
        reportFurtherDrops);
}

void Material::advance() {
    if (textureIndices.empty()) {
        return;
    }
    if (frameTrigger.check()) {
        ++frame;
    }
    // Checked even when the trigger did not fire, so a frame set out of range from outside is
    // repaired too. With three textures, frame 2 steps to 3 and wraps to 0.
    if (frame < 0 || static_cast<std::size_t>(frame) >= textureIndices.size()) {
        frame = 0;
    }
}

int Material::currentTextureIndex() const {
    if (textureIndices.empty()) {
        return -1;
    }
    // Being const, this cannot repair the frame as advance does, so it falls back to the first
    // texture.
    const bool inRange = frame >= 0 && static_cast<std::size_t>(frame) < textureIndices.size();
    return textureIndices[inRange ? static_cast<std::size_t>(frame) : 0];
}

} // namespace quarnel
