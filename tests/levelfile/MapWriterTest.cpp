/*
 * Holds MapWriter to a byte-exact file layout from several sides. Single sections go into an empty
 * DataOutputStream and are compared with bytes put together by hand, while whole levels are read
 * back through DataInputStream in file order until nothing remains. The minimal level is also
 * checked as geometry: its tile planes are worked out again here and must enclose the camera. The
 * last test takes the path through the disk and its failure message. Tests share only constants
 * and helper functions, so they need no order among themselves.
 */
#include "levelfile/MapWriter.h"
#include "io/DataInputStream.h"
#include "levelfile/DataOutputStream.h"
#include "levelfile/LevelData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace quarnel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the parts in the order given. The result is a Bytes again, so a joined block can be a part
// of a larger one, as tileBytes is inside the zones section.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A small non-negative int as the file holds it.
Bytes word(std::uint8_t low) {
    // Big-endian: the low byte comes last, so word(64) is 00 00 00 40. The parameter type limits
    // this to 0 to 255; larger and negative values need their own constants.
    return {0, 0, 0, low};
}
// Negative ints are stored in two's complement, so -1 is all ones and -3 is two less, ending in
// FD.
const Bytes minusOne = {0xFF, 0xFF, 0xFF, 0xFF};
const Bytes minusThree = {0xFF, 0xFF, 0xFF, 0xFD};

// Doubles as IEEE 754 bits, high byte first: one sign bit, eleven exponent bits biased by 1023,
// then the fraction. For example 64 is 2^6, exponent 1029 = 0x405, which gives 40 50; -256 is 2^8
// with the sign set, which gives C0 70.
const Bytes d0 = {0, 0, 0, 0, 0, 0, 0, 0};
const Bytes d1 = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
const Bytes dMinus1 = {0xBF, 0xF0, 0, 0, 0, 0, 0, 0};
const Bytes dMinus2 = {0xC0, 0x00, 0, 0, 0, 0, 0, 0};
const Bytes dHalf = {0x3F, 0xE0, 0, 0, 0, 0, 0, 0};
const Bytes d2 = {0x40, 0x00, 0, 0, 0, 0, 0, 0};
const Bytes d64 = {0x40, 0x50, 0, 0, 0, 0, 0, 0};
const Bytes d256 = {0x40, 0x70, 0, 0, 0, 0, 0, 0};
const Bytes dMinus256 = {0xC0, 0x70, 0, 0, 0, 0, 0, 0};

// A 256-byte palette plane, zero except the listed (entry, value) pairs.
Bytes plane(std::initializer_list<std::pair<int, std::uint8_t>> set) {
    // Parentheses pick the constructor taking a count and a value; braces would be read as a list
    // of elements.
    Bytes bytes(256, 0);
    for (const auto& [entry, value] : set) {
        // The entry is not checked, so it must lie between 0 and 255.
        bytes[entry] = value;
    }
    return bytes;
}

// One section in isolation: write puts it into an empty stream, expected is the whole content of
// that stream afterwards, and name identifies the case in a failure.
struct SectionCase {
    const char* name;
    std::function<void(DataOutputStream&)> write;
    Bytes expected;
};

// Neighbouring fields mostly get different values, so that two fields written in the wrong order
// change the bytes. A new field in a record needs a value here and its bytes in the expected list.
TEST(MapWriter, SectionsMatchTheFileLayoutByteForByte) {
    TextureRecord texture;
    texture.width = 2;
    texture.height = 1;
    texture.colorKey = 5;
    // A colour is split over three planes: entry 1 puts 0x11 at byte 1 of the red plane, 0x22 at
    // byte 1 of the green one and 0x33 at byte 1 of the blue one.
    texture.setColor(1, 0x11, 0x22, 0x33);
    texture.setColor(255, 0xAA, 0, 0);
    texture.pixels = {1, 255};

    TileRecord tile;
    tile.kind = 3;
    tile.materialId = 1;
    tile.zoneId = 4;
    tile.targetZone = 5;
    tile.shiftMode = 2;
    tile.animationId = -1;
    // Seven ints and three vertices of five doubles make 28 + 3 * 40 = 148 bytes. The vertex count
    // is the seventh int, right before the vertices.
    tile.vertices = {{1.0, -2.0, 0.5, 0.0, 1.0}, {256.0, -256.0, 64.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 0.0, 0.0}};
    const Bytes tileBytes = cat({word(3), word(1),   word(4), word(5), word(2), minusOne, word(3), //
                                 d1,      dMinus2,   dHalf,   d0,      d1,                         //
                                 d256,    dMinus256, d64,     d1,      d0,                         //
                                 d0,      d0,        d0,      d0,      d0});

    CameraRecord camera;
    camera.currentZone = 1;
    camera.eyeHeight = 64;
    camera.position = {0.0, 64.0, 0.5};
    camera.heading = {-1.0, 0.0, 2.0};
    camera.viewDirection = {0.0, -2.0, 1.0};

    ZoneLightRecord lights;
    lights.zoneId = 1;
    lights.ambientWeight = 2.0;
    lights.directionalWeight = 1.0;
    lights.pointWeight = 0.5;
    LightRecord light;
    light.position = {1.0, -2.0, 0.5};
    // Neither 0 nor 1 on purpose: the expected bytes hold word(7), so the writer must pass the int
    // through and not reduce it to a flag.
    light.castsShadows = 7;
    // The unused reals still take their 16 bytes between the shadow int and the attenuation terms.
    light.unused1 = 64.0;
    light.unused2 = 256.0;
    light.constantAttenuation = 1.0;
    light.linearAttenuation = 0.5;
    light.quadraticAttenuation = -2.0;
    lights.lights = {light};

    // Four bytes per pixel, so 1 x 2 pixels need eight bytes. No byte count is stored; a reader
    // derives it from the size.
    SpriteRecord sprite{1, 2, {0xFF, 0x11, 0x22, 0x33, 0x00, 0x44, 0x55, 0x66}};
    ParticleSystemRecord system{2, 5, {0.5, 64.0, -2.0}, {0, 3}};

    LevelData header;
    LevelData version3;
    version3.version = 3;

    // The lambdas hold references to the records above, so the cases must run inside this test.
    const SectionCase cases[] = {
        {"header",
         [&](DataOutputStream& out) { MapWriter::writeHeader(out, header); },
         {0x00, 0x0B, 0x04, 0x2B, 0x00, 0x00, 0x00, 0x02}},
        {"header with another version",
         [&](DataOutputStream& out) { MapWriter::writeHeader(out, version3); },
         {0x00, 0x0B, 0x04, 0x2B, 0x00, 0x00, 0x00, 0x03}},
        {"texture: planes red, green, blue, then texels",
         [&](DataOutputStream& out) { MapWriter::writeTexture(out, texture); },
         cat({word(2),
              word(1),
              word(5),
              plane({{1, 0x11}, {255, 0xAA}}),
              plane({{1, 0x22}}),
              plane({{1, 0x33}}),
              {0x01, 0xFF}})},
        {"materials section",
         [&](DataOutputStream& out) {
             // A default texture is 0 x 0 with colour key -1, yet its three palette planes are
             // still written in full. The positions 4 and 9 name no texture of the list; the
             // writer stores them unchecked. A material without textures is its id and a count of
             // 0.
             MapWriter::writeMaterials(out, {TextureRecord{}}, {{7, {4, 9}}, {-1, {}}});
         },
         cat({word(1), word(0), word(0), minusOne, plane({}), plane({}), plane({}), // one empty texture
              word(2), word(7), word(2), word(4), word(9), minusOne, word(0)})},
        {"tile with its vertex block", [&](DataOutputStream& out) { MapWriter::writeTile(out, tile); },
         tileBytes},
        {"zones section",
         [&](DataOutputStream& out) {
             // The bool takes four bytes, as an int of 1 or 0. The first zone has no tiles and
             // ends after its tile count of 0.
             MapWriter::writeZones(out, {{9, true, {}}, {-3, false, {tile}}});
         },
         cat({word(2), word(9), word(1), word(0), minusThree, word(0), word(1), tileBytes})},
        {"camera section", [&](DataOutputStream& out) { MapWriter::writeCamera(out, camera); },
         cat({word(1), word(64), d0, d64, dHalf, dMinus1, d0, d2, d0, dMinus2, d1})},
        {"lights section", [&](DataOutputStream& out) { MapWriter::writeLights(out, {lights}); },
         cat({word(1), word(1), d2, d1, dHalf, word(1), //
              d1, dMinus2, dHalf, word(7), d64, d256, d1, dHalf, dMinus2})},
        {"sky box section",
         [&](DataOutputStream& out) {
             // Six ints without a count in front. The single 5 in fifth place shows that the order
             // is kept.
             MapWriter::writeSkyBox(out, {4, 4, 4, 4, 5, 4});
         },
         cat({word(4), word(4), word(4), word(4), word(5), word(4)})},
        {"animations section",
         [&](DataOutputStream& out) {
             // The seven reserved ints have no count either: the second record leaves them empty
             // and still writes seven zeros after its own 0.
             MapWriter::writeAnimations(out, {{13, {1, 2, 3, 4, 5, 6, 7}}, {0, {}}});
         },
         cat({word(2), word(13), word(1), word(2), word(3), word(4), word(5), word(6), word(7), //
              word(0), word(0), word(0), word(0), word(0), word(0), word(0), word(0)})},
        {"particles section: sprites, then systems",
         [&](DataOutputStream& out) { MapWriter::writeParticles(out, {sprite}, {system}); },
         cat({word(1),
              word(1),
              word(2),
              {0xFF, 0x11, 0x22, 0x33, 0x00, 0x44, 0x55, 0x66}, //
              word(1),
              word(2),
              word(5),
              dHalf,
              d64,
              dMinus2,
              word(2),
              word(0),
              word(3)})},
        {"empty particles section", [&](DataOutputStream& out) { MapWriter::writeParticles(out, {}, {}); },
         cat({word(0), word(0)})},
    };
    // Each case gets a new stream, so its bytes start at offset 0, and EXPECT lets the remaining
    // sections run after one has failed.
    for (const SectionCase& c : cases) {
        DataOutputStream out;
        c.write(out);
        EXPECT_EQ(out.bytes(), c.expected) << c.name;
    }
}

// Two ints and nine doubles: 2 * 4 + 9 * 8 = 80. The walk through the whole file below relies on
// this size when it skips the camera.
TEST(MapWriter, CameraSectionIsEightyBytes) {
    DataOutputStream out;
    MapWriter::writeCamera(out, CameraRecord{});
    EXPECT_EQ(out.position(), 80);
}

// Reads 256 bytes of a palette plane.
Bytes readPlane(DataInputStream& in) {
    // Moves the stream on by one plane, so three calls in a row yield red, green and blue.
    Bytes bytes(256);
    in.read(bytes.data(), bytes.size());
    return bytes;
}

// Counts are asserted because every later read depends on them: after a wrong count the fields
// that follow would be read from the wrong place.
TEST(MapWriter, MinimalLevelStartsWithHeaderAndMaterials) {
    const Bytes file = MapWriter().write(LevelData::minimal());
    DataInputStream in(file.data(), file.size());
    // 721963 is 0x000B042B, the same four bytes that the header case above expects.
    EXPECT_EQ(in.readInt(), 721963);
    EXPECT_EQ(in.readInt(), 2);

    ASSERT_EQ(in.readInt(), 1); // textures
    EXPECT_EQ(in.readInt(), 32);
    EXPECT_EQ(in.readInt(), 32);
    EXPECT_EQ(in.readInt(), -1);
    // Entry 0 is 128 in all three planes and every texel is 0, so the texture is one flat grey.
    EXPECT_EQ(readPlane(in), plane({{0, 128}}));
    EXPECT_EQ(readPlane(in), plane({{0, 128}}));
    EXPECT_EQ(readPlane(in), plane({{0, 128}}));
    // Filled with a value other than the expected 0, so that texels the read did not deliver
    // cannot pass as zeros.
    Bytes texels(32 * 32, 0xEE);
    in.read(texels.data(), texels.size());
    EXPECT_EQ(texels, Bytes(32 * 32, 0));

    ASSERT_EQ(in.readInt(), 1); // materials
    EXPECT_EQ(in.readInt(), 0);
    ASSERT_EQ(in.readInt(), 1);
    EXPECT_EQ(in.readInt(), 0);

    EXPECT_EQ(in.readInt(), 1); // zone count
    EXPECT_EQ(in.readInt(), 1); // zone id
}

// Walks a level with something in every section field by field, in file order: each section
// must sit where the previous one ends and the file must end with the font.
TEST(MapWriter, SectionsFollowInFileOrderWithNothingBetween) {
    // The ids 7, 11, 77, 88 and 30 differ from section to section, so a section that sits in the
    // wrong place is noticed at its first fields.
    LevelData level;
    level.textures = {TextureRecord::solid(2, 1, 1, 2, 3)};
    level.materials = {{7, {0}}};
    TileRecord tile;
    tile.kind = 2;
    tile.vertices = {{1.0, 2.0, 3.0, 4.0, 5.0}};
    level.zones = {{11, true, {tile}}};
    level.camera.currentZone = 77;
    level.lightZones = {{88, 1.0, 0.0, 0.0, {LightRecord{}}}};
    level.skyBoxMaterials = {1, 2, 3, 4, 5, 6};
    level.animations = {{30, {}}};
    level.sprites = {{1, 1, {9, 8, 7, 6}}};
    level.particleSystems = {{11, 4, {}, {0}}};
    level.font = TextureRecord::solid(1, 1, 0, 0, 0);
    level.font.colorKey = 3;

    const Bytes file = MapWriter().write(level);
    DataInputStream in(file.data(), file.size());
    // Reads the bytes and drops them; used for fields whose layout the section test already
    // covers.
    auto skip = [&](std::size_t count) {
        Bytes bytes(count);
        in.read(bytes.data(), count);
    };
    skip(8); // header
    ASSERT_EQ(in.readInt(), 1);
    EXPECT_EQ(in.readInt(), 2);
    EXPECT_EQ(in.readInt(), 1);
    // The texture head is 12 bytes, of which width and height are already read. That leaves 4 for
    // the colour key, 768 for the planes and 2 * 1 texels.
    skip(12 - 8 + 768 + 2); // colour key, planes, texels
    ASSERT_EQ(in.readInt(), 1);
    EXPECT_EQ(in.readInt(), 7);
    // The material's count of positions and its single position.
    skip(8);

    ASSERT_EQ(in.readInt(), 1); // zones
    EXPECT_EQ(in.readInt(), 11);
    EXPECT_TRUE(in.readBool());
    ASSERT_EQ(in.readInt(), 1);
    EXPECT_EQ(in.readInt(), 2);
    // The five ints between the kind and the vertex count.
    skip(5 * 4);
    ASSERT_EQ(in.readInt(), 1);
    EXPECT_EQ(in.readDouble(), 1.0);
    EXPECT_EQ(in.readDouble(), 2.0);
    EXPECT_EQ(in.readDouble(), 3.0);
    EXPECT_EQ(in.readDouble(), 4.0);
    EXPECT_EQ(in.readDouble(), 5.0);

    EXPECT_EQ(in.readInt(), 77); // camera
    // The rest of the 80-byte camera section after its zone id.
    skip(76);

    ASSERT_EQ(in.readInt(), 1); // lights
    EXPECT_EQ(in.readInt(), 88);
    skip(3 * 8);
    ASSERT_EQ(in.readInt(), 1);
    // One light: three doubles of position, the shadow int, then two unused reals and three
    // attenuation terms, 68 bytes in all.
    skip(3 * 8 + 4 + 5 * 8);

    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(in.readInt(), face + 1);
    }

    ASSERT_EQ(in.readInt(), 1); // animations
    EXPECT_EQ(in.readInt(), 30);
    skip(7 * 4);

    ASSERT_EQ(in.readInt(), 1); // sprites
    skip(8);
    std::uint8_t pixel[4] = {};
    in.read(pixel, 4);
    EXPECT_EQ(pixel[0], 9);
    EXPECT_EQ(pixel[3], 6);
    ASSERT_EQ(in.readInt(), 1); // systems
    EXPECT_EQ(in.readInt(), 11);
    EXPECT_EQ(in.readInt(), 4);
    skip(3 * 8);
    ASSERT_EQ(in.readInt(), 1);
    EXPECT_EQ(in.readInt(), 0);

    EXPECT_EQ(in.readInt(), 1); // font
    EXPECT_EQ(in.readInt(), 1);
    EXPECT_EQ(in.readInt(), 3);
    skip(768 + 1);
    // Together with the fixed skips this pins the total length: one extra byte anywhere behind the
    // last checked field would remain here.
    EXPECT_EQ(in.remaining(), 0);
}

struct Vec3f {
    float x, y, z;
};

Vec3f sub(Vec3f a, Vec3f b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float dot(Vec3f a, Vec3f b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Swapping the arguments flips the sign of the result, and with it the side of a tile that counts
// as behind.
Vec3f cross(Vec3f a, Vec3f b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3f point(const VertexRecord& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
Vec3f point(const Vec3d& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The engine's tile plane: normal = normalize((v2 - v0) × (v1 - v0)), d = -(v0 · normal).
struct TilePlane {
    // Unit length, so that distance() gives world units: negative behind the plane, 0 on it,
    // positive in front.
    Vec3f normal;
    float d;
    float distance(Vec3f p) const { return dot(normal, p) + d; }
};

// Uses the first three vertices, which must not lie on one line, or the length is 0 and the
// division breaks the normal. For corners (0, 0, 0), (0, 0, s), (s, 0, s) the cross product is (0,
// -s * s, 0), so the normal is (0, -1, 0) and points above the square are behind it.
TilePlane planeOf(const TileRecord& tile) {
    const Vec3f a = point(tile.vertices[0]);
    Vec3f n = cross(sub(point(tile.vertices[2]), a), sub(point(tile.vertices[1]), a));
    const float length = std::sqrt(dot(n, n));
    n = {n.x / length, n.y / length, n.z / length};
    return {n, -dot(a, n)};
}

// Tiles are drawn and collide only from the behind side of their plane: the camera and the
// centre of the minimal box must lie behind all six, and the six must close the box.
TEST(MapWriter, MinimalLevelBoxIsSeenFromInside) {
    const LevelData level = LevelData::minimal();
    ASSERT_EQ(level.zones.size(), 1u);
    const ZoneRecord& zone = level.zones[0];
    ASSERT_EQ(zone.tiles.size(), 6u);
    EXPECT_EQ(level.camera.currentZone, zone.id);

    const Vec3f eye = point(level.camera.position);
    const Vec3f centre{0.0f, 128.0f, 0.0f};
    Vec3f normalSum{0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < zone.tiles.size(); ++i) {
        const TileRecord& tile = zone.tiles[i];
        // Asserted because the fourth vertex is read below; the plane itself comes from the first
        // three.
        ASSERT_EQ(tile.vertices.size(), 4u) << i;
        EXPECT_EQ(tile.zoneId, zone.id);
        const TilePlane plane = planeOf(tile);
        EXPECT_LT(plane.distance(eye), -0.00001f) << "tile " << i;
        EXPECT_LT(plane.distance(centre), -0.00001f) << "tile " << i;
        EXPECT_FLOAT_EQ(plane.distance(point(tile.vertices[3])), 0.0f) << "tile " << i; // planar
        // For a unit normal the absolute components add up to 1 only when it lies along an axis;
        // (0.6, 0.8, 0) would give 1.4.
        EXPECT_FLOAT_EQ(std::fabs(plane.normal.x) + std::fabs(plane.normal.y) + std::fabs(plane.normal.z),
                        1.0f);
        // Absolute values, because opposite faces have opposite normals and would cancel out.
        normalSum = {normalSum.x + std::fabs(plane.normal.x), normalSum.y + std::fabs(plane.normal.y),
                     normalSum.z + std::fabs(plane.normal.z)};
    }
    // Two faces per axis.
    EXPECT_FLOAT_EQ(normalSum.x, 2.0f);
    EXPECT_FLOAT_EQ(normalSum.y, 2.0f);
    EXPECT_FLOAT_EQ(normalSum.z, 2.0f);

    // The floor comes first, faces down and lies eyeHeight below the eye.
    const TileRecord& floor = zone.tiles[0];
    EXPECT_EQ(floor.kind, 1);
    const TilePlane floorPlane = planeOf(floor);
    EXPECT_FLOAT_EQ(floorPlane.normal.y, -1.0f);
    // With the normal (0, -1, 0) the distance of the eye is the floor's height minus the eye's, so
    // its negation is the height of the eye above the floor.
    EXPECT_FLOAT_EQ(-floorPlane.distance(eye), static_cast<float>(level.camera.eyeHeight));
    for (std::size_t i = 1; i < zone.tiles.size(); ++i) {
        EXPECT_EQ(zone.tiles[i].kind, 2) << i;
    }

    // Everything the tiles and the sky name exists.
    ASSERT_EQ(level.textures.size(), 1u);
    EXPECT_EQ(level.textures[0].pixels.size(), 32u * 32u);
    ASSERT_EQ(level.materials.size(), 1u);
    EXPECT_EQ(level.materials[0].textureIndices, std::vector<std::int32_t>{0});
    for (std::int32_t material : level.skyBoxMaterials) {
        EXPECT_EQ(material, 0);
    }
    EXPECT_GE(level.font.width, 144);
    EXPECT_GE(level.font.height, 122);
    EXPECT_EQ(level.font.pixels.size(), static_cast<std::size_t>(level.font.width * level.font.height));
}

// Covers the file on disk, the message for a path that cannot be opened, and a caller that passes
// no place for the message.
TEST(MapWriter, WriteFileStoresTheBytesOrSaysWhyNot) {
    const LevelData level = LevelData::minimal();
    const std::string path = ::testing::TempDir() + "map_writer_test.dat";
    std::string error;
    ASSERT_TRUE(MapWriter().writeFile(level, path, &error)) << error;

    DataInputStream in(path.c_str());
    Bytes stored(static_cast<std::size_t>(in.size()));
    in.read(stored.data(), stored.size());
    // Closed before the removal, since some platforms refuse to delete an open file.
    in.close();
    std::remove(path.c_str());
    EXPECT_EQ(stored, MapWriter().write(level));

    // The directory does not exist, so opening fails before anything is written.
    const std::string missing = ::testing::TempDir() + "no_such_dir/level.dat";
    EXPECT_FALSE(MapWriter().writeFile(level, missing, &error));
    EXPECT_EQ(error, "Error open file for writing: " + missing);
    EXPECT_FALSE(MapWriter().writeFile(level, missing, nullptr));
}

} // namespace
} // namespace quarnel
