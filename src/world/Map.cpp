// The zone list, the light switches and brightness, and the reader of the lights section.
#include "world/Map.h"

#include "base/Logging.h"
#include "base/PortableMath.h"
#include "io/DataInputStream.h"
#include "io/GuardedReader.h"
#include "io/LevelFormat.h"
#include "io/RecordCaps.h"

#include <cmath>
#include <string>

namespace quarnel {

namespace {

// The section stores its reals as doubles; narrowing happens only after the whole double has been
// consumed, so the stream stays in step.
float readFloat(DataInputStream& stream) {
    return static_cast<float>(stream.readDouble());
}

constexpr GuardedReader reader("Map::loadLights");

// A count read at offset that is negative (nothing is read for it) or larger than the bytes left
// can hold (reading goes on until the data runs out) is reported.
void checkCount(DataInputStream& stream, std::int64_t offset, std::int32_t count, std::int64_t recordBytes,
                const char* what) {
    if (count < 0) {
        reader.problem(offset, std::string("negative ") + what + " count " + std::to_string(count));
    } else if (count > stream.remaining() / recordBytes) {
        // The division rounds down, so a partial record does not count: 100 bytes left and records
        // of 24 bytes hold 4, and a count of 5 is reported.
        reader.shortfall(stream, offset,
                         std::string(what) + " count " + std::to_string(count) + " does not fit the " +
                             std::to_string(stream.remaining()) + " bytes left");
    }
}

} // namespace

// Brightness starts at 1, so entry i of each table starts as i itself.
Map::Map() {
    buildBrightnessTables();
}

Map::~Map() {
    // Explicit resets fix the destruction order, which the vector alone does not promise. Retired
    // zones and tiles go later, with the members.
    for (std::unique_ptr<Zone>& zone : zones) {
        zone.reset();
    }
    zones.clear();
}

// Summed anew on each call; retired tiles no longer belong to a listed zone and are not counted.
std::int64_t Map::tileCount() const {
    std::int64_t count = 0;
    for (const auto& zone : zones) {
        count += static_cast<std::int64_t>(zone->tiles.size());
    }
    return count;
}

Zone* Map::findZone(std::int32_t zoneId) const {
    if (zoneIndex.covers(zones.size())) {
        ++lookupSteps;
        // A negative position means that no zone has the id.
        const std::int64_t position = zoneIndex.first(zoneId);
        return position < 0 ? nullptr : zones[static_cast<std::size_t>(position)].get();
    }
    for (const std::unique_ptr<Zone>& zone : zones) {
        ++lookupSteps;
        if (zone->id == zoneId) {
            return zone.get();
        }
    }
    return nullptr;
}

// The index yields positions and is later checked against the list's size alone, so reordering
// zones or changing an id calls for a new build.
void Map::indexZones() {
    zoneIndex.build(zones.size(), [this](std::size_t i) { return zones[i]->id; });
}

void Map::clearZones() {
    for (std::unique_ptr<Zone>& zone : zones) {
        for (std::unique_ptr<Tile>& tile : zone->tiles) {
            retiredTiles.push_back(std::move(tile));
        }
        // Moving left null pointers behind; clearing lets a holder of the retired zone see an
        // empty list instead of them.
        zone->tiles.clear();
        retiredZones.push_back(std::move(zone));
    }
    zones.clear();
    // The old positions would point into a list that is now empty.
    zoneIndex.clear();
}

void Map::loadLights(DataInputStream& stream) {
    reader.run([&] {
        // Taken before the read, so a message names the place of the count itself.
        std::int64_t offset = stream.position();
        std::int32_t entryCount = stream.readInt();
        checkCount(stream, offset, entryCount, LevelFormat::lightZoneRecordBytes, "zone entry");
        for (std::int32_t entry = 0; entry < entryCount; ++entry) {
            std::int64_t entryOffset = stream.position();
            std::int32_t zoneId = stream.readInt();
            float ambient = readFloat(stream);
            float directional = readFloat(stream);
            float point = readFloat(stream);
            // An unknown zone does not end the entry: its lights must still be read to reach the
            // next entry.
            Zone* zone = findZone(zoneId);
            if (zone == nullptr) {
                reader.problem(entryOffset,
                               "no zone has id " + std::to_string(zoneId) + "; its lights are dropped");
            } else {
                // The negated comparison also catches a NaN sum, which a plain <= would let pass
                // unreported.
                if (!(ambient + directional + point > 0.01f)) {
                    reader.problem(
                        entryOffset,
                        "light weights of zone " + std::to_string(zoneId) +
                            " do not add up to more than 0.01; the zone is lit by ambient light only");
                }
                zone->setLightWeights(ambient, directional, point);
            }

            offset = stream.position();
            std::int32_t lightCount = stream.readInt();
            checkCount(stream, offset, lightCount, LevelFormat::lightBytes, "light");
            for (std::int32_t i = 0; i < lightCount; ++i) {
                float x = readFloat(stream);
                float y = readFloat(stream);
                float z = readFloat(stream);
                bool castsShadows = stream.readBool();
                stream.readDouble(); // two reals without a use
                stream.readDouble();
                float constant = readFloat(stream);
                float linear = readFloat(stream);
                float quadratic = readFloat(stream);
                // The cap is consulted only for lights that have a zone, so dropped ones never
                // reach it.
                if (zone != nullptr && RecordCaps::admitCurrent(RecordCaps::Kind::Light)) {
                    zone->addLight(Vec(x, y, z), castsShadows, constant, linear, quadratic);
                }
            }
        }
    });
}

void Map::brightnessDown() {
    brightness = brightness - 0.1f;
    // Float rounding matters here: ten steps down from 1 end just below 0 (about -0.00000007), so
    // the tenth wraps to 1 instead of resting at 0.
    if (brightness < 0.0f) {
        brightness = 1.0f;
    }
    buildBrightnessTables();
}

void Map::brightnessUp() {
    brightness = brightness + 0.1f;
    // Likewise ten steps up from 0 give about 1.0000001, which wraps to 0.
    if (brightness > 1.0f) {
        brightness = 0.0f;
    }
    buildBrightnessTables();
}

std::int32_t Map::brightnessEntry(int i, float exponent) {
    float x = static_cast<float>(i) * 0.003921569f;
    float curve = static_cast<float>(PortableMath::pow(static_cast<double>(x), static_cast<double>(exponent)));
    // Adding 0.5 before the truncating cast rounds to the nearest integer: i = 64 with exponent
    // 0.5 gives about 127.75, then 128.25, stored as 128.
    return static_cast<std::int32_t>(static_cast<double>(curve) * 255.0 + 0.5);
}

void Map::buildBrightnessTables() {
    for (int i = 0; i < 256; ++i) {
        const std::int32_t entry = brightnessEntry(i, brightness);
        brightnessRed[i] = entry;
        brightnessGreen[i] = entry;
        brightnessBlue[i] = entry;
    }
}

} // namespace quarnel
