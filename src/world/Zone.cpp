// Reading a zone record with its tiles, and the zone's light members.
#include "world/Zone.h"

#include <cmath>

#include "base/Logging.h"
#include "io/DataInputStream.h"
#include "io/GuardedReader.h"
#include "io/LevelFormat.h"
#include "io/RecordCaps.h"

#include <string>

namespace quarnel {

namespace {

// The fewest bytes of a tile record the engine keeps: it needs at least one vertex.
constexpr std::int64_t MinTileRecordBytes = LevelFormat::tileRecordBytes + LevelFormat::vertexBytes;

constexpr GuardedReader reader("Zone::load");

} // namespace

Zone::Zone() : lightDirection(1.0f, 1.0f, 0.5f) {
    lightDirection.normalize();
}

void Zone::load(DataInputStream& stream) {
    if (reader.failsAtEnd(stream)) { // the same line and the same empty record as a failed read
        return;
    }
    reader.run([&] {
        id = stream.readInt();
        skyVisible = stream.readBool();
        std::int32_t count = stream.readInt();
        if (count < 0) {
            reader.problem(stream,
                           "negative tile count " + std::to_string(count) + "; the zone gets no tiles");
        } else if (count > stream.remaining() / MinTileRecordBytes) {
            // Not a reason to stop: the tiles that are there are read, the short read then ends the zone.
            reader.shortfall(stream, "tile count " + std::to_string(count) + " does not fit the " +
                                         std::to_string(stream.remaining()) + " bytes left");
        }
        for (std::int32_t i = 0; i < count; ++i) {
            auto tile = std::make_unique<Tile>();
            if (tile->load(stream) && admit(*tile)) {
                tiles.push_back(std::move(tile));
            }
        }
    });
}

bool Zone::admit(const Tile& tile) {
    if (!RecordCaps::admitCurrent(RecordCaps::Kind::Tile)) {
        return false;
    }
    if (tile.kind == TileKind::Portal && !RecordCaps::admitCurrent(RecordCaps::Kind::Portal)) {
        RecordCaps::current()->release(RecordCaps::Kind::Tile, 1);
        return false;
    }
    return true;
}

std::int64_t Zone::portalCount() const {
    std::int64_t count = 0;
    for (const std::unique_ptr<Tile>& tile : tiles) {
        count += tile->kind == TileKind::Portal ? 1 : 0;
    }
    return count;
}

void Zone::setLightWeights(float ambient, float directional, float point) {
    float sum = ambient + directional + point;
    // A sum that is not finite (infinite or NaN weights in the file) would make NaN levels.
    if (std::isfinite(sum) && sum > 0.01f) {
        float scale = 1.0f / sum;
        ambientWeight = ambient * scale;
        directionalWeight = directional * scale;
        pointWeight = point * scale;
    } else {
        ambientWeight = 1.0f;
        directionalWeight = 0.0f;
        pointWeight = 0.0f;
    }
}

void Zone::addLight(const Vec& position, bool castsShadows, float constantAttenuation,
                    float linearAttenuation, float quadraticAttenuation) {
    lights.push_back(std::make_unique<LightPoint>(position, castsShadows, constantAttenuation,
                                                  linearAttenuation, quadraticAttenuation));
}

} // namespace quarnel
