// Writes the level fuzzer's seed corpus with the level writer: sound levels that use every section,
// then damaged copies, one family per hazard class (vertex counts, huge and negative counts and
// sizes, texture widths, indices out of range, portal cycles, non-finite and huge coordinates,
// truncations, work without bounds). Usage: seed_corpus OUTPUT_DIRECTORY, which gets small/ and large/. The
// build runs it; nothing it writes is kept in the sources.
#include "support/SampleLevels.h"

#include "levelfile/DataOutputStream.h"
#include "levelfile/LevelData.h"
#include "levelfile/MapWriter.h"
#include "support/HostileLevels.h"
#include "support/TestLevels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace quarnel {
namespace {

using Writer = std::function<void(DataOutputStream&)>;

// Sections written in place of the level's own; an empty one is written from the level.
struct Sections {
    // Textures and materials share one section, so a replacement has to write both lists. An empty
    // texture list still needs its count.
    Writer materials;
    Writer zones;
    Writer camera;
    Writer lights;
    Writer sky;
    Writer animations;
    Writer particles;
    Writer font;
};

// Sections with one of them replaced.
Sections replacing(Writer Sections::*which, Writer writer) {
    // The pointer to member picks the section at run time. The other seven stay empty functions,
    // which compose reads as a request for the level's own data.
    Sections sections;
    sections.*which = std::move(writer);
    return sections;
}

// Builds a level file section by section, in the fixed order header, materials, zones, camera,
// lights, sky, animations, particles, font. A replacement may write a section that does not parse,
// and the sections after it still follow, so a wrong count runs on into real data rather than into
// the end of the file. The header cannot be replaced here; the header seeds change the level's own
// version and magic instead.
std::vector<std::uint8_t> compose(const LevelData& level, const Sections& with = {}) {
    DataOutputStream out;
    // An empty std::function converts to false, so an unset replacement falls through to the
    // level's own writer. Both take the same stream, which keeps the sections in call order.
    const auto section = [&out](const Writer& replacement, const Writer& own) {
        (replacement ? replacement : own)(out);
    };
    MapWriter::writeHeader(out, level);
    section(with.materials,
            [&](DataOutputStream& o) { MapWriter::writeMaterials(o, level.textures, level.materials); });
    section(with.zones, [&](DataOutputStream& o) { MapWriter::writeZones(o, level.zones); });
    section(with.camera, [&](DataOutputStream& o) { MapWriter::writeCamera(o, level.camera); });
    section(with.lights, [&](DataOutputStream& o) { MapWriter::writeLights(o, level.lightZones); });
    section(with.sky, [&](DataOutputStream& o) { MapWriter::writeSkyBox(o, level.skyBoxMaterials); });
    section(with.animations, [&](DataOutputStream& o) { MapWriter::writeAnimations(o, level.animations); });
    section(with.particles,
            [&](DataOutputStream& o) { MapWriter::writeParticles(o, level.sprites, level.particleSystems); });
    section(with.font, [&](DataOutputStream& o) { MapWriter::writeTexture(o, level.font); });
    return out.take();
}

// Every texture cut to two rows and the font to one row, so that mutations land on
// structure rather than on texels; the sections and their records stay as they were.
LevelData shrunk(LevelData level) {
    // The level was passed by value, so the caller's copy keeps its full textures. Pixels are cut
    // along with the height because width times height has to match their number: a 64 by 64
    // texture goes from 4096 pixels to 128. Widths stay, since tests of addressing depend on them.
    // Dimensions must not be negative here, as the casts would turn them into huge sizes.
    for (TextureRecord& texture : level.textures) {
        texture.height = std::min(texture.height, 2);
        texture.pixels.resize(static_cast<std::size_t>(texture.width) *
                              static_cast<std::size_t>(texture.height));
    }
    // The height is set rather than lowered, so the font has exactly one row, and its pixel count
    // is then just its width.
    level.font.height = 1;
    level.font.pixels.resize(static_cast<std::size_t>(level.font.width));
    return level;
}

// The six ints of a tile record, without its vertex block.
void writeTileHead(DataOutputStream& out, const TileRecord& tile) {
    // The order of this list is the order in the file. The caller must write the vertex count
    // next, and this split lets a seed put a false count behind a sound head.
    for (std::int32_t value :
         {tile.kind, tile.materialId, tile.zoneId, tile.targetZone, tile.shiftMode, tile.animationId}) {
        out.writeInt(value);
    }
}

// Writes the components in the order x, y, z, for records that are put together by hand.
void writeVec(DataOutputStream& out, const Vec3d& v) {
    out.writeDouble(v.x);
    out.writeDouble(v.y);
    out.writeDouble(v.z);
}

constexpr std::int32_t intMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t intMin = std::numeric_limits<std::int32_t>::min();
// Two negative counts and two far beyond the data that follows. 1000000 passes a check for the
// sign alone, and intMax overflows 32 bits as soon as it is multiplied by a record size of two or
// more.
const std::int32_t hugeCounts[] = {-1, intMin, 1000000, intMax};

// A coordinate value together with the text that stands for it in seed names.
struct Special {
    const char* name;
    double value;
};
// Several of these are harmless as doubles and turn special when narrowed to float: 1e300 becomes
// infinite, 1e-40 becomes denormal, and 3e38 still fits below the float limit of about 3.4e38 but
// overflows when doubled. 1e30 fits too, yet its square does not.
const Special specials[] = {
    {"nan", std::numeric_limits<double>::quiet_NaN()},
    {"inf", std::numeric_limits<double>::infinity()},
    {"-inf", -std::numeric_limits<double>::infinity()},
    {"1e30", 1e30},
    {"-1e30", -1e30},
    {"3e38", 3e38},
    {"1e300", 1e300},
    {"denormal", 1e-40},
    {"-0", -0.0},
};

// Writes seeds below one output directory and remembers whether a write failed. Failures are
// collected instead of stopping the run, so the caller has to look at failed once all seeds are
// added.
class Corpus {
public:
    // The limit is inclusive: a seed of exactly 8192 bytes is small, one of 8193 is large. It has
    // to stay equal to the run's own limit, or seeds in small/ would be longer than the run
    // accepts.
    static constexpr std::size_t smallSeedBytes = 8192; // the fuzzing run's -max_len

    explicit Corpus(std::filesystem::path directory) : directory(std::move(directory)) {
        // The error code keeps create_directories from throwing and is not read. A directory that
        // could not be made shows up in add, where opening the file fails.
        std::error_code error;
        std::filesystem::create_directories(this->directory / "small", error);
        std::filesystem::create_directories(this->directory / "large", error);
    }

    // Seeds up to smallSeedBytes go into small/, the fuzzing run's starting set; larger ones into
    // large/, which only the replay and the long run read.
    void add(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // The name is the whole file name, and an existing file is truncated, so two seeds with
        // one name would leave only the later one. Each family therefore puts its own prefix and
        // the varied value into the name.
        const std::filesystem::path path =
            directory / (bytes.size() <= smallSeedBytes ? "small" : "large") / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A stream that failed to open stays in the failed state through write, so this one test
        // covers a missing directory as well.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            failed = true;
        }
        // Counts failed seeds too; main prints the number only when nothing failed.
        ++count;
    }
    // Writes the level with no section replaced, for damage that can be expressed in the records
    // themselves.
    void add(const std::string& name, const LevelData& level) { add(name, compose(level)); }

    bool failed = false;
    int count = 0;

private:
    std::filesystem::path directory;
};

// Seeds built from undamaged levels. The named samples go in at full size and again shrunk,
// because the full textures may push a file past the small limit while the short copy keeps the
// same structure.
void soundLevels(Corpus& corpus) {
    corpus.add("sound-writer-minimal", LevelData::minimal());
    for (const std::string& name : samples::names()) {
        LevelData level;
        samples::byName(name, level);
        corpus.add("sound-" + name, level);
        corpus.add("sound-" + name + "-small", shrunk(level));
    }
    corpus.add("sound-halls-1-small", shrunk(samples::halls(1)));
    corpus.add("sound-halls-8-small", shrunk(samples::halls(8)));
    LevelData trailing = shrunk(test::fullLevel());
    std::vector<std::uint8_t> bytes = compose(trailing);
    // Eight bytes after the last section. The first four match the start of the header-only seed
    // below, so the tail looks like the beginning of another level, followed by four 0xFF bytes in
    // place of its version.
    bytes.insert(bytes.end(), {0x00, 0x0B, 0x04, 0x2B, 0xFF, 0xFF, 0xFF, 0xFF});
    corpus.add("sound-trailing-bytes", bytes);
}

// Seeds with a wrong version or magic, and files that end too early. The level is reset from base
// before each change, so a seed carries one kind of damage.
void headers(Corpus& corpus, const LevelData& base) {
    LevelData level = base;
    level.version = 3;
    corpus.add("header-version-3", level);
    level = base;
    // The magic with its bytes in reverse order, 0x000B042B becoming 0x2B040B00, as a file of the
    // other byte order would start.
    level.magic = 0x2B040B00;
    corpus.add("header-magic-swapped", level);
    corpus.add("header-only", std::vector<std::uint8_t>{0x00, 0x0B, 0x04, 0x2B, 0x00, 0x00, 0x00, 0x02});
    const std::vector<std::uint8_t> bytes = compose(base);
    // Eleven cuts, at 5, 14, 23 and so on up to 95 percent. Neither the empty file nor the whole
    // one is among them. The division rounds down, so 5 percent of 1999 bytes keeps 99, and a cut
    // may fall in the middle of a number.
    for (int percent = 5; percent < 100; percent += 9) {
        const std::size_t cut = bytes.size() * static_cast<std::size_t>(percent) / 100;
        corpus.add(
            "truncated-" + std::to_string(percent),
            std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    }
}

// Seeds around the number of vertices in a tile. The first group changes the record itself; the
// raw and patched ones write a count by hand that disagrees with the vertices behind it. It needs
// at least six tiles in zone 0 of base.
void vertexCounts(Corpus& corpus, const LevelData& base) {
    for (int n : {0, 1, 2, 5, 9}) {
        LevelData level = base;
        std::vector<VertexRecord>& vertices = level.zones[0].tiles[5].vertices;
        // Shrinking drops vertices from the end, and growing appends copies of this one point, so
        // the added corners coincide and the edges between them have no length.
        vertices.resize(static_cast<std::size_t>(n), VertexRecord{10.0, 20.0, 255.0, 0.5, 0.5});
        corpus.add("vertex-count-" + std::to_string(n), level);
    }
    for (std::int32_t count : hugeCounts) {
        corpus.add("vertex-count-raw-" + std::to_string(count),
                   compose(base, replacing(&Sections::zones, [&](DataOutputStream& out) {
                               // By hand: one zone with id 1, its flag off, one tile. All of this
                               // is sound, so the reader gets as far as the vertex count before
                               // anything is wrong.
                               out.writeInt(1);
                               out.writeInt(1);
                               out.writeBool(false);
                               out.writeInt(1);
                               writeTileHead(out, base.zones[0].tiles[0]);
                               out.writeInt(count);
                               out.writeDouble(1.0); // where the count says vertices follow, one lone number
                           })));
        // The count of a tile in the middle of a zone, its four vertices and the next tile left in place.
        corpus.add("vertex-count-patched-" + std::to_string(count),
                   compose(base, replacing(&Sections::zones, [&](DataOutputStream& o) {
                               o.writeInt(1);
                               o.writeInt(1);
                               o.writeBool(false);
                               o.writeInt(2);
                               const TileRecord& tile = base.zones[0].tiles[0];
                               writeTileHead(o, tile);
                               o.writeInt(count);
                               // The vertices go out field by field in the order x, y, z, u, v,
                               // because the false count has to stand where the true one would. If
                               // a reader took a bad count for zero, it would meet these numbers
                               // where it expects the head of the next tile.
                               for (const VertexRecord& vertex : tile.vertices) {
                                   for (double value : {vertex.x, vertex.y, vertex.z, vertex.u, vertex.v}) {
                                       o.writeDouble(value);
                                   }
                               }
                               MapWriter::writeTile(o, base.zones[0].tiles[1]);
                           })));
    }
}

// One seed for each list in the file and each bad count. What comes before the count is valid, so
// the reader reaches it, and at least some data follows, so the count is not simply the last thing
// in the file. Each bad count is tried alone, with the other sections written from base.
void counts(Corpus& corpus, const LevelData& base) {
    for (std::int32_t count : hugeCounts) {
        const std::string n = std::to_string(count);
        corpus.add("count-textures-" + n,
                   compose(base, replacing(&Sections::materials, [&](DataOutputStream& o) {
                               o.writeInt(count);
                               MapWriter::writeTexture(o, base.textures[0]);
                           })));
        corpus.add("count-materials-" + n,
                   compose(base, replacing(&Sections::materials, [&](DataOutputStream& o) {
                               o.writeInt(1);
                               MapWriter::writeTexture(o, base.textures[0]);
                               // The texture list before it is complete with one entry, which
                               // leaves the material count as the first wrong value.
                               o.writeInt(count);
                               MapWriter::writeMaterial(o, base.materials[0]);
                           })));
        corpus.add("count-material-frames-" + n,
                   compose(base, replacing(&Sections::materials, [&](DataOutputStream& o) {
                               o.writeInt(1);
                               MapWriter::writeTexture(o, base.textures[0]);
                               o.writeInt(1);
                               o.writeInt(0);
                               // This is the number of texture indices in the only material. A
                               // single index, 0, follows it, and the zones section comes right
                               // after.
                               o.writeInt(count);
                               o.writeInt(0);
                           })));
        corpus.add("count-zones-" + n, compose(base, replacing(&Sections::zones, [&](DataOutputStream& o) {
                                                   o.writeInt(count);
                                                   MapWriter::writeZone(o, base.zones[0]);
                                               })));
        corpus.add("count-tiles-" + n, compose(base, replacing(&Sections::zones, [&](DataOutputStream& o) {
                                                   o.writeInt(1);
                                                   o.writeInt(base.zones[0].id);
                                                   o.writeBool(false);
                                                   o.writeInt(count);
                                                   // All the real tiles follow, so only their number is
                                                   // false. With 1000000 a reader gets through these
                                                   // and then goes on into the camera section.
                                                   for (const TileRecord& tile : base.zones[0].tiles) {
                                                       MapWriter::writeTile(o, tile);
                                                   }
                                               })));
        corpus.add("count-light-zones-" + n,
                   compose(base, replacing(&Sections::lights, [&](DataOutputStream& o) {
                               o.writeInt(count);
                               // After the false count comes one complete entry: zone id 1, three
                               // weights that add up to 1, and no lights.
                               o.writeInt(1);
                               for (double weight : {0.3, 0.3, 0.4}) {
                                   o.writeDouble(weight);
                               }
                               o.writeInt(0);
                           })));
        corpus.add("count-lights-" + n, compose(base, replacing(&Sections::lights, [&](DataOutputStream& o) {
                                                    o.writeInt(1);
                                                    o.writeInt(1);
                                                    for (double weight : {0.3, 0.3, 0.4}) {
                                                        o.writeDouble(weight);
                                                    }
                                                    // The light zone around this count is sound. Behind
                                                    // it stand twelve doubles, 0, 10, 20 up to 110, as
                                                    // the only light data there is.
                                                    o.writeInt(count);
                                                    for (int i = 0; i < 12; ++i) {
                                                        o.writeDouble(i * 10.0);
                                                    }
                                                })));
        corpus.add("count-animations-" + n,
                   compose(base, replacing(&Sections::animations, [&](DataOutputStream& o) {
                               // A single int follows the count, so the list runs out almost at
                               // once and the particle section is next.
                               o.writeInt(count);
                               o.writeInt(1);
                           })));
        corpus.add("count-sprites-" + n,
                   compose(base, replacing(&Sections::particles, [&](DataOutputStream& o) {
                               o.writeInt(count);
                               MapWriter::writeSprite(o, base.sprites[0]);
                           })));
        corpus.add("count-systems-" + n,
                   compose(base, replacing(&Sections::particles, [&](DataOutputStream& o) {
                               o.writeInt(1);
                               MapWriter::writeSprite(o, base.sprites[0]);
                               o.writeInt(count);
                               MapWriter::writeParticleSystem(o, base.particleSystems[0]);
                           })));
        corpus.add("count-system-sprites-" + n,
                   compose(base, replacing(&Sections::particles, [&](DataOutputStream& o) {
                               o.writeInt(1);
                               MapWriter::writeSprite(o, base.sprites[0]);
                               o.writeInt(1);
                               const ParticleSystemRecord& system = base.particleSystems[0];
                               // The system is written by hand up to its sprite count, since
                               // writeParticleSystem would write the whole record. One index, 0,
                               // follows the count.
                               o.writeInt(system.zone);
                               o.writeInt(system.kind);
                               writeVec(o, system.position);
                               o.writeInt(count);
                               o.writeInt(0);
                           })));
    }
    LevelData level = base;
    // Unlike the counts above, these two come from the list itself: 51 and then 50 references to
    // the first sprite. Only the list changes between them, so the level needs no reset.
    level.particleSystems[0].spriteIndices.assign(51, 0);
    corpus.add("count-system-sprites-51", level);
    level.particleSystems[0].spriteIndices.assign(50, 0);
    corpus.add("count-system-sprites-50", level);
}

// Seeds with false image dimensions, then seeds with sound images of awkward widths. In the first
// group only width and height change and the pixel vector keeps its length, so the size and the
// data disagree.
void sizes(Corpus& corpus, const LevelData& base) {
    // Several products look harmless once cut to 32 bits: 65536 x 65536 is 2^32 and leaves 0,
    // intMax x intMax leaves 1, and intMin x 2 leaves 0. A size check has to multiply in a wider
    // type to see them. The pair 0 x 0 claims no pixels although some are there.
    const std::pair<std::int32_t, std::int32_t> bad[] = {
        {-1, 32}, {32, -1}, {0, 0}, {intMax, intMax}, {65536, 65536}, {32, intMax}, {intMin, 2}};
    for (const auto& [w, h] : bad) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        LevelData level = base;
        level.textures[0].width = w;
        level.textures[0].height = h;
        corpus.add("size-texture-" + size, level);
        level = base;
        level.sprites[0].width = w;
        level.sprites[0].height = h;
        corpus.add("size-sprite-" + size, level);
        level = base;
        level.font.width = w;
        level.font.height = h;
        corpus.add("size-font-" + size, level);
    }
    // Widths the mappers cannot address by shift, and the widest they can; drawn on every tile.
    for (int width : {1, 16, 33, 48, 100, 511, 512, 513, 1024, 2048}) {
        LevelData level = base;
        // The texture is rebuilt rather than resized, so its pixels match the new width and the
        // file is consistent. What is under test is the drawing, not the reading.
        level.textures[0] = TextureRecord::solid(width, 2, 90, 160, 30);
        // Both settings of the key get used: the odd widths 1, 33, 511 and 513 take -1, the even
        // ones 0.
        level.textures[0].colorKey = width % 2 == 0 ? 0 : -1;
        for (ZoneRecord& zone : level.zones) {
            for (TileRecord& tile : zone.tiles) {
                tile.materialId = 0;
                // Varies the mode along with the width, within 1 to 4. Width 16 gives 1, 33 gives
                // 2 and 511 gives 4; no width in the list leaves a remainder of 2, so mode 3 does
                // not occur.
                tile.shiftMode = 1 + width % 4;
            }
        }
        corpus.add("width-texture-" + std::to_string(width), level);
        level = base;
        // The font gets 122 rows here in place of the single row that shrunk left, again with
        // pixels to match.
        level.font = TextureRecord::solid(width, 122, 255, 255, 255);
        corpus.add("width-font-" + std::to_string(width), level);
    }
}

// Puts each bad index into one kind of link at a time: materials, textures, sprites, animations,
// zones and kinds. The lists keep their length, so the file parses and the damage lies only in the
// values. Resetting from base before each seed keeps the links apart.
void indices(Corpus& corpus, const LevelData& base) {
    for (std::int32_t index : {-1, 2, 99, intMin, intMax}) {
        const std::string n = std::to_string(index);
        LevelData level = base;
        for (TileRecord& tile : level.zones[0].tiles) {
            tile.materialId = index;
        }
        corpus.add("index-tile-material-" + n, level);
        level = base;
        // The middle frame stays at 0, so a check of the first index or of one frame alone does
        // not cover the list.
        level.materials[0].textureIndices = {index, 0, index};
        corpus.add("index-material-texture-" + n, level);
        level = base;
        level.skyBoxMaterials.fill(index);
        // The flag makes zone 0 show the sky, so that the bad materials are asked for and not just
        // stored.
        level.zones[0].skyVisible = true;
        corpus.add("index-sky-" + n, level);
        level = base;
        level.particleSystems[0].spriteIndices = {index, 0};
        corpus.add("index-system-sprite-" + n, level);
        level = base;
        for (TileRecord& tile : level.zones[0].tiles) {
            tile.animationId = index;
        }
        corpus.add("index-tile-animation-" + n, level);
        level = base;
        for (TileRecord& tile : level.zones[0].tiles) {
            // Kind 3 marks a portal. Without it the target zone of an ordinary tile might not be
            // looked at.
            tile.kind = 3;
            tile.targetZone = index;
        }
        corpus.add("index-portal-target-" + n, level);
        level = base;
        level.camera.currentZone = index;
        corpus.add("index-camera-zone-" + n, level);
        level = base;
        level.lightZones[0].zoneId = index;
        corpus.add("index-light-zone-" + n, level);
        level = base;
        level.particleSystems[0].zone = index;
        level.particleSystems[0].kind = index;
        corpus.add("index-system-zone-kind-" + n, level);
        level = base;
        for (AnimationRecord& animation : level.animations) {
            animation.kind = index;
        }
        corpus.add("index-animation-kind-" + n, level);
        level = base;
        for (TileRecord& tile : level.zones[0].tiles) {
            tile.shiftMode = index;
            tile.kind = index;
        }
        corpus.add("index-tile-kind-shift-" + n, level);
    }
    LevelData level = base;
    // Two zones share an id, so a lookup by id has two candidates and links to the second one
    // become ambiguous.
    level.zones[1].id = level.zones[0].id;
    corpus.add("index-duplicate-zone-ids", level);
    // Runs through the system kinds 0 to 8 with everything else sound, one seed each.
    for (int kind = 0; kind <= 8; ++kind) {
        level = base;
        level.particleSystems[0].kind = kind;
        corpus.add("kind-system-" + std::to_string(kind), level);
    }
}

// Seeds whose portals lead in circles, lie on top of one another or have no usable area. Following
// portals without a limit on depth or work would not end in the first two cases.
void portals(Corpus& corpus, const LevelData& base) {
    corpus.add("portal-cycle-small", shrunk(samples::portalCycle()));
    LevelData level = base;
    for (TileRecord& tile : level.zones[0].tiles) {
        if (tile.kind == 3) {
            tile.targetZone = level.zones[0].id; // a portal into its own zone
        }
    }
    corpus.add("portal-into-itself", level);
    // Eight portals over one another in the far wall, each into the next zone and the last back.
    level = base;
    // The same eight tiles go into both zones, with targets that alternate between zone 1 and zone
    // 0. In either zone four portals lead across and four lead back into the zone itself. As they
    // cover the same area, each step can branch eight ways: 8 paths, then 64, then 512.
    for (int copy = 0; copy < 8; ++copy) {
        // A copy, not a reference, because push_back may move the vector's storage. Appending
        // leaves tile 5 at its place for the next round.
        TileRecord portal = level.zones[0].tiles[5];
        portal.kind = 3;
        portal.materialId = 0;
        portal.targetZone = copy % 2 == 0 ? level.zones[1].id : level.zones[0].id;
        level.zones[0].tiles.push_back(portal);
        level.zones[1].tiles.push_back(portal);
    }
    corpus.add("portal-stack", level);
    // Degenerate portals: all corners in one point, on one line, and an edge shorter than a unit.
    const std::vector<VertexRecord> degenerate[] = {
        {{5, 5, 100, 0, 0}, {5, 5, 100, 1, 0}, {5, 5, 100, 1, 1}, {5, 5, 100, 0, 1}},
        {{-50, 60, 100, 0, 0}, {0, 60, 100, 1, 0}, {50, 60, 100, 1, 1}, {100, 60, 100, 0, 1}},
        {{-50, 60, 100, 0, 0}, {-50, 100, 100, 1, 0}, {-49.5, 100, 100, 1, 1}, {-49.5, 60, 100, 0, 1}},
    };
    // The number in the name follows the list above: 0 is the point, 1 the line, 2 the strip half
    // a unit wide.
    int i = 0;
    for (const auto& vertices : degenerate) {
        level = base;
        TileRecord portal = level.zones[0].tiles[5];
        portal.kind = 3;
        portal.targetZone = level.zones[1].id;
        portal.vertices = vertices;
        // Inserted in front, so it comes before the zone's other tiles in the list. That moves the
        // rest up by one, which does no harm because the level is reset on the next round.
        level.zones[0].tiles.insert(level.zones[0].tiles.begin(), portal);
        corpus.add("portal-degenerate-" + std::to_string(i++), level);
    }
}

// Puts each special value into one group of coordinates at a time: vertices, texture coordinates,
// camera, lights, particle systems. After that come directions and weights made of ordinary
// numbers that are still degenerate.
void coordinates(Corpus& corpus, const LevelData& base) {
    for (const Special& special : specials) {
        const std::string s = special.name;
        const double v = special.value;
        LevelData level = base;
        // One bad corner among sound ones gives edges that run from a finite point to a special
        // one, a different case from the tile below whose corners are all alike.
        level.zones[0].tiles[5].vertices[1].x = v;
        corpus.add("coord-vertex-" + s, level);
        level = base;
        for (VertexRecord& vertex : level.zones[0].tiles[5].vertices) {
            vertex = {v, v, v, v, v};
        }
        corpus.add("coord-all-vertices-" + s, level);
        level = base;
        for (TileRecord& tile : level.zones[0].tiles) {
            tile.vertices[0].u = v;
            tile.vertices[2].v = v;
        }
        corpus.add("coord-uv-" + s, level);
        level = base;
        level.camera.position = {v, 64.0, 0.0};
        corpus.add("coord-camera-position-" + s, level);
        level = base;
        // Some components stay finite, so the vectors mix ordinary and special values. One such
        // component is enough to spoil a length: with infinity, dividing by it gives NaN.
        level.camera.heading = {v, 0.0, v};
        level.camera.viewDirection = {0.0, v, 1.0};
        corpus.add("coord-camera-direction-" + s, level);
        level = base;
        level.lightZones[0].lights[0].position = {v, v, 20.0};
        corpus.add("coord-light-position-" + s, level);
        level = base;
        level.lightZones[0].lights[0].constantAttenuation = v;
        level.lightZones[0].lights[0].linearAttenuation = v;
        level.lightZones[0].lights[0].quadraticAttenuation = v;
        corpus.add("coord-light-attenuation-" + s, level);
        level = base;
        level.lightZones[0].ambientWeight = v;
        level.lightZones[0].directionalWeight = v;
        level.lightZones[0].pointWeight = v;
        corpus.add("coord-light-weights-" + s, level);
        level = base;
        level.particleSystems[0].position = {v, v, v};
        corpus.add("coord-system-position-" + s, level);
    }
    LevelData level = base;
    // A vector of length zero cannot be normalised; dividing by its length gives NaN.
    level.camera.heading = {0.0, 0.0, 0.0};
    level.camera.viewDirection = {0.0, 0.0, 0.0};
    corpus.add("coord-camera-zero-directions", level);
    // Heading and view are both vertical and opposite, so their cross product is zero and gives no
    // sideways axis. Both fields are overwritten, so the level needs no reset from the seed
    // before.
    level.camera.heading = {0.0, 1.0, 0.0};
    level.camera.viewDirection = {0.0, -1.0, 0.0};
    corpus.add("coord-camera-vertical", level);
    // The extremes are there for integer arithmetic: adding 1 to intMax or negating intMin
    // overflows.
    for (std::int32_t eye : {intMin, -1000, intMax}) {
        level = base;
        level.camera.eyeHeight = eye;
        corpus.add("coord-eye-height-" + std::to_string(eye), level);
    }
    level = base;
    // With all three weights at zero their sum is zero as well, which matters to code that divides
    // by it.
    level.lightZones[0].pointWeight = 0.0;
    level.lightZones[0].ambientWeight = 0.0;
    level.lightZones[0].directionalWeight = 0.0;
    corpus.add("coord-light-weights-zero", level);
}

// Levels that would take unbounded work without the bake's and the frames' budgets, cut down to
// the fuzzer's sizes: the budgets bound them, and mutations start from there.
void workLimits(Corpus& corpus) {
    corpus.add("work-bake-flood", shrunk(test::bakeFlood(10, 40)));
    corpus.add("work-bake-crowd", shrunk(test::bakeCrowd(10, 40)));
    corpus.add("work-portal-fan", shrunk(test::portalFan(4, 8, 0)));
    // Differs from the fan above only in its last argument, 300 in place of 0.
    corpus.add("work-portal-fan-empty-zones", shrunk(test::portalFan(4, 8, 300)));
    corpus.add("work-portals-into-last-zone", shrunk(test::portalsIntoLastZone(60, 60)));
    corpus.add("work-portal-chain", shrunk(test::portalChain(100)));
    corpus.add("work-animated-tiles", shrunk(test::animatedTiles(40, 60)));
    corpus.add("work-dangling-links", shrunk(test::danglingLinks(200)));
    corpus.add("work-particle-wall", shrunk(test::particleWall(100)));
    corpus.add("work-overlapping-tiles", shrunk(test::overlappingTiles(30)));
    // Added without shrunk, which would cut its textures to two rows.
    corpus.add("work-large-surfaces", test::largeSurfaces(20, 512, 512));
}

} // namespace
} // namespace quarnel

namespace {

// The structure-aware target's seeds: byte strings, each choosing a level of another shape (an empty
// one, many zones, many tiles, portals into chosen zones, animations, lights, particle systems).
void structuredSeeds(const std::filesystem::path& directory) {
    // The bytes in the order FuzzedLevel reads them: textures, zones, animations, tile groups,
    // light entries, particle systems (a count is a shape byte and two more, the last shifted by
    // 10 bits for a shape of 0xE0, by 4 for 0xA0).
    const auto seeds = [](std::uint8_t scale) {
        // Position decides what a byte means, so one byte added or dropped shifts the meaning of
        // all that follow. Only scale differs between the sets, and it enlarges every count it
        // leads: a last byte of 0x3F gives 63 << 4 = 1008 records for 0xA0 and 63 << 10 = 64,512
        // for 0xE0.
        return std::vector<std::vector<std::uint8_t>>{
            // 255 (or 63) << shift tiny floor tiles in zone 1.
            {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
             0x21, scale, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00},
            // Zones, and as many tiny portals into one far among them.
            {0x00, 0x00, 0x00, 0x00, 0x00, scale, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
             0x23, scale, 0x00, 0x3F, 0x7F, 0xFF, 0x00, 0x05, 0x00},
            // Animations and tiny walls placed by animation 40.
            {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, scale, 0x00, 0x0F, 0x00, 0x00, 0x00,
             0x31, scale, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x27, 0x00},
            // Three light entries of shadow-casting lights, and particle systems.
            {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
             0x03, 0x00, 0x00,
             0x00, 0x00, 0x80, 0x40, 0xFF, scale, 0x00, 0x0F, 0x01, 0x40,
             0x00, 0x00, 0x80, 0x40, 0xFF, scale, 0x00, 0x0F, 0x01, 0x40,
             0x00, 0x00, 0x80, 0x40, 0xFF, scale, 0x00, 0x0F, 0x01, 0x40,
             0x07, 0x10, 0x10, scale, 0x00, 0x0F, 0x00, 0x01, 0x25},
        };
    };
    // Small levels (a thousand records) where the fuzzing run starts; the same at the caps (262,144
    // tiles, 64,512 portals into 64,513 zones, 46,080 lights) for the replay and the long run.
    const struct {
        // The folder is chosen by the level a seed unfolds into, not by the seed's own length as
        // in Corpus::add, since these strings are short in both sets.
        const char* folder;
        std::uint8_t scale;
    } sets[] = {{"small", 0xA0}, {"large", 0xE0}};
    for (const auto& set : sets) {
        // Makes the missing parent directory too, as Corpus creates only its own small/ and
        // large/.
        std::filesystem::create_directories(directory / set.folder);
        std::vector<std::vector<std::uint8_t>> bytes = seeds(set.scale);
        // The empty input goes only into the small set, and in front. There structured-0 is the
        // empty string and the others move up by one, so structured-1 in small/ matches
        // structured-0 in large/.
        if (set.scale == 0xA0) {
            bytes.insert(bytes.begin(), std::vector<std::uint8_t>{});
        }
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::ofstream out(directory / set.folder / ("structured-" + std::to_string(i)),
                              std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes[i].data()), static_cast<std::streamsize>(bytes[i].size()));
        }
    }
}

} // namespace

// Runs every family in turn and returns 0 on success, 1 if a level seed could not be written and 2
// for wrong usage.
int main(int argc, char** argv) {
    using namespace quarnel;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::filesystem::path directory(argv[1]);
    Corpus corpus(directory);
    soundLevels(corpus);
    // The damaged families all start from this one shrunk level and index into it without checks.
    // It therefore needs two zones, six tiles in the first, and at least one texture, material,
    // sprite, particle system and light zone with a light.
    const LevelData base = shrunk(test::fullLevel());
    headers(corpus, base);
    vertexCounts(corpus, base);
    counts(corpus, base);
    sizes(corpus, base);
    indices(corpus, base);
    portals(corpus, base);
    coordinates(corpus, base);
    workLimits(corpus);
    // Kept in a directory of its own because these bytes are input for FuzzedLevel and not level
    // files; the reader would take them for damaged ones.
    structuredSeeds(directory / "structured");
    // Checked after all families have run, so one failed file does not keep the others from being
    // written, and the build still sees the error.
    if (corpus.failed) {
        return 1;
    }
    std::printf("wrote %d seeds to %s\n", corpus.count, directory.c_str());
    return 0;
}
