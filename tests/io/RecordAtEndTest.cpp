// Records of a list read at the very end of the stream (a record before them ate the rest) skip the
// throw their first read would make (animation records are all the same size, so their count alone
// keeps them inside the file): the log line and the record left behind must be exactly what a
// failing read gives, which a stream of one stray byte still shows.
#include "effects/PartikelSystem.h"
#include "effects/Sprite.h"
#include "io/DataInputStream.h"
#include "lighting/Material.h"
#include "lighting/Texture.h"
#include "world/Zone.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quarnel {
namespace {

// Reads one record from the stream and describes every field the read could have set.
using ReadRecord = std::function<std::string(DataInputStream&)>;

struct RecordCase {
    const char* name;
    const char* failureLine;
    ReadRecord read;
};

std::string imageFields(const Image& image) {
    return std::to_string(image.width) + "x" + std::to_string(image.height) + " key " +
           std::to_string(image.colorKey) + " palette " + std::to_string(image.palette.size()) + " pixels " +
           std::to_string(image.pixels.size());
}

const RecordCase recordCases[] = {
    {"zone", "ERROR: Zone::load - std::ios_base::failure Exception",
     [](DataInputStream& in) {
         Zone zone;
         zone.load(in);
         return std::to_string(zone.id) + " " + std::to_string(zone.skyVisible) + " " +
                std::to_string(zone.tiles.size());
     }},
    {"texture", "ERROR: Texture::load - std::ios_base::failure Exception",
     [](DataInputStream& in) {
         Texture texture;
         texture.load(in);
         return imageFields(texture) + " drawable " + std::to_string(texture.isDrawable());
     }},
    {"material", "ERROR: Material::load - std::ios_base::failure Exception",
     [](DataInputStream& in) {
         Material material;
         material.load(in, 4);
         return std::to_string(material.id) + " " + std::to_string(material.textureIndices.size());
     }},
    {"sprite", "ERROR: Sprite::load - std::ios_base::failure Exception",
     [](DataInputStream& in) {
         Sprite sprite;
         sprite.load(in);
         return imageFields(sprite) + " " + std::to_string(sprite.hasPixels());
     }},
    {"particle system", "ERROR: PartikelSystem::load - std::ios_base::failure Exception",
     [](DataInputStream& in) {
         PartikelSystem system;
         system.load(in, PartikelSystem::SpriteList{});
         return std::to_string(system.zone) + " " + std::to_string(system.kind) + " " +
                std::to_string(system.particleCount) + " " + std::to_string(system.position.x);
     }},
};

TEST(RecordAtEndOfStream, LogsTheFailureLineAndLeavesTheRecordAsAShortReadDoes) {
    for (const RecordCase& record : recordCases) {
        SCOPED_TRACE(record.name);
        const std::uint8_t strayByte[] = {0x7f};
        std::string shortRead;
        std::vector<std::string> shortReadLines;
        {
            test::LogCapture log;
            DataInputStream in(strayByte, sizeof strayByte);
            shortRead = record.read(in);
            shortReadLines = log.lines();
        }
        test::LogCapture log;
        DataInputStream empty(strayByte, 0);
        ASSERT_TRUE(empty.atEnd());
        EXPECT_EQ(record.read(empty), shortRead);
        EXPECT_EQ(log.lines(), shortReadLines);
        EXPECT_EQ(log.lines(), std::vector<std::string>{record.failureLine});
        EXPECT_EQ(empty.position(), 0);
    }
}

} // namespace
} // namespace quarnel
