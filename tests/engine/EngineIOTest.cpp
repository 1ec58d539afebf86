/*
 * Feeds level files built in memory, whole, cut short or altered, to the level loader and checks
 * what arrives in the managers, what is logged and which failure text is kept. The bytes come from
 * the level writer, so a test can damage one spot of a well-formed file. The loader fills
 * singletons owned by the engine, so tests that compare several loads make a new canvas between
 * them. Log entries with a source are diagnoses of the data, those without are the readers' own
 * lines. The font tests need no canvas and use a text mapper of their own.
 */
#include "engine/EngineIO.h"

#include "animation/AnimationManager.h"
#include "base/Clock.h"
#include "base/Logging.h"
#include "base/VirtualTimeSource.h"
#include "effects/PartikelManager.h"
#include "effects/PartikelSystem.h"
#include "effects/SkyBox.h"
#include "effects/Sprite.h"
#include "engine/Camera.h"
#include "engine/Canvas3D.h"
#include "io/LevelFormat.h"
#include "levelfile/DataOutputStream.h"
#include "levelfile/MapWriter.h"
#include "lighting/Material.h"
#include "lighting/MaterialManager.h"
#include "lighting/Texture.h"
#include "raster/TextMapper.h"
#include "support/LevelBytes.h"
#include "support/LogCapture.h"
#include "support/TestLevels.h"
#include "world/Map.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quarnel {
namespace {

using Lines = std::vector<std::string>;

// The engine owns every manager the loader fills; each test gets a fresh set.
class EngineIOTest : public ::testing::Test {
protected:
    void SetUp() override { canvas.reset(Canvas3D::instance()); }

    bool load(const std::vector<std::uint8_t>& bytes) {
        return EngineIO::instance()->load(bytes.data(), bytes.size());
    }

    // The lines the readers themselves log on a failure, without the diagnoses of bad data.
    static Lines readerLines(const test::LogCapture& log) {
        Lines lines;
        for (const LogEntry& entry : log.entries()) {
            if (entry.source.empty()) {
                lines.push_back(entry.line);
            }
        }
        return lines;
    }

    std::unique_ptr<Canvas3D> canvas;
};

TEST_F(EngineIOTest, EverySectionComesBackFromTheFile) {
    LevelData level = test::fullLevel();
    test::LogCapture log;
    ASSERT_TRUE(load(test::bytesOf(level)));
    EXPECT_EQ(log.lines(), Lines{});

    MaterialManager* materials = MaterialManager::instance();
    ASSERT_EQ(materials->textures.size(), 2u);
    const Texture& keyed = *materials->textures[1];
    EXPECT_EQ(keyed.width, 64);
    EXPECT_EQ(keyed.height, 32);
    EXPECT_EQ(keyed.colorKey, 3);
    // The expected texel follows the pattern i % 7, so texel 9 must be 2; pixels read from a
    // shifted start would not match.
    EXPECT_EQ(keyed.pixels[9], 9 % 7);
    // A palette entry takes three bytes, blue first, so entry 2 starts at byte 6 and has its red
    // at byte 8.
    EXPECT_EQ(keyed.palette[3 * 2 + 0], 255 - 2); // blue
    EXPECT_EQ(keyed.palette[3 * 2 + 2], 60);      // red
    ASSERT_EQ(materials->materials.size(), 2u);
    EXPECT_EQ(materials->materials[1]->id, 7);
    EXPECT_EQ(materials->materials[1]->textureIndices, (std::vector<int>{1, 0}));

    Map* map = Map::instance();
    ASSERT_EQ(map->zones.size(), 2u);
    const Zone& second = *map->zones[1];
    EXPECT_EQ(second.id, 2);
    EXPECT_TRUE(second.skyVisible);
    ASSERT_EQ(second.tiles.size(), 6u);
    EXPECT_EQ(second.tiles[1]->shiftMode, 2);
    EXPECT_EQ(second.tiles[3]->animationId, 1);
    EXPECT_EQ(static_cast<std::int32_t>(second.tiles[0]->kind), 1);
    EXPECT_EQ(second.tiles[0]->zoneId, 2);
    EXPECT_EQ(second.tiles[0]->vertices[2].x, 768.0f);
    EXPECT_EQ(second.tiles[0]->vertices[2].u, 1.0f);
    // The portal is the last tile of its zone. Its target is a zone id, not an index: 2 names the
    // zone that lies at zones[1].
    const Tile& portal = *map->zones[0]->tiles.back();
    EXPECT_EQ(static_cast<std::int32_t>(portal.kind), 3);
    EXPECT_EQ(portal.targetZone, 2);
    EXPECT_EQ(portal.vertexCount, 4);

    Camera* camera = Camera::instance();
    EXPECT_EQ(camera->currentZone, 1);
    EXPECT_EQ(camera->eyeHeight, 64);
    EXPECT_EQ(camera->position.y, 64.0f);
    EXPECT_EQ(camera->heading.z, 1.0f);

    const Zone& first = *map->zones[0];
    ASSERT_EQ(first.lights.size(), 1u);
    EXPECT_EQ(first.lights[0]->position.z, 20.0f);
    EXPECT_EQ(first.lights[0]->castsShadows, 1);
    EXPECT_EQ(first.lights[0]->linearAttenuation, 0.01f);
    // The three weights are scaled on loading so that they add up to 1: 1.25 out of a sum of 2
    // becomes 0.625.
    EXPECT_FLOAT_EQ(first.ambientWeight + first.directionalWeight + first.pointWeight, 1.0f);
    EXPECT_FLOAT_EQ(first.pointWeight, 0.625f); // 1.25 of a sum of 2
    EXPECT_TRUE(second.lights.empty());

    SkyBox* sky = SkyBox::instance();
    EXPECT_EQ(sky->faces[1]->materialId, 1);
    EXPECT_EQ(sky->faces[2]->materialId, 0);

    AnimationManager* animations = AnimationManager::instance();
    ASSERT_EQ(animations->animations.size(), 3u);
    EXPECT_NE(animations->find(30), nullptr);

    PartikelManager* particles = PartikelManager::instance();
    ASSERT_EQ(particles->sprites.size(), 2u);
    EXPECT_EQ(particles->sprites[1]->width, 2);
    EXPECT_EQ(particles->sprites[1]->height, 4);
    ASSERT_EQ(particles->systems.size(), 1u);
    EXPECT_EQ(particles->systems[0]->kind, 4);
    EXPECT_EQ(particles->systems[0]->spriteCount, 2);
    EXPECT_EQ(particles->systems[0]->position.z, 100.0f);

    // The font is the last section, so its arrival also shows that the sections before it were
    // read to their right ends.
    EXPECT_TRUE(TextMapper::instance()->hasFont());
    EXPECT_EQ(TextMapper::instance()->font.width, 144);
}

TEST_F(EngineIOTest, HeaderDecidesWhetherTheLevelLoads) {
    LevelData level = test::fullLevel();
    level.version = 3;
    test::LogCapture log;
    EXPECT_FALSE(load(test::bytesOf(level)));
    EXPECT_EQ(log.lines(), Lines{}); // a wrong header is refused silently
    level.version = 2;
    level.magic = 721964;
    EXPECT_FALSE(load(test::bytesOf(level)));
    EXPECT_EQ(log.lines(), Lines{});
    // 721963 is 00 0B 04 2B in the file, so these are its first three bytes. The read runs out
    // inside the number, which is logged, while a wrong number is not. The single line expected
    // also shows that the two loads before it added none.
    EXPECT_FALSE(load(std::vector<std::uint8_t>{0x00, 0x0B, 0x04}));
    EXPECT_EQ(log.lines(), Lines{"ERROR: EngineIO::load - std::ios_base::failure Exception"});
    log.clear();
    // A path that cannot be opened gives the same line as a file that ends too soon; only the text
    // from getFailure tells the two apart.
    EXPECT_FALSE(EngineIO::instance()->load("/nonexistent/quarnel/Map.dat"));
    EXPECT_EQ(log.lines(), Lines{"ERROR: EngineIO::load - std::ios_base::failure Exception"});
}

TEST_F(EngineIOTest, ALevelThatCannotBeLoadedSaysWhyInWords) {
    LevelData version3 = test::fullLevel();
    version3.version = 3;
    LevelData otherMagic = test::fullLevel();
    otherMagic.magic = 721964;
    std::vector<std::uint8_t> random(5000);
    // A linear congruential generator with a fixed start, so the bytes are the same in each run.
    // The first step gives 2745024, which shifted right by 16 is 41, so the file does not begin
    // with the 0 byte that leads the magic number.
    std::uint32_t state = 1;
    for (std::uint8_t& byte : random) {
        state = state * 214013u + 2531011u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    const std::vector<std::uint8_t> whole = test::bytesOf(test::fullLevel());
    const std::string notALevel = "not a level file: its first bytes are not the magic number 721963";
    // A file too short for the magic number counts as no level at all, whereas six bytes hold it
    // whole and so are a level cut short in its header. An empty text stands for a level that
    // loads.
    const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
        {{}, "not a level file: it is empty (a level file starts with the magic number 721963)"},
        {random, notALevel},
        {test::bytesOf(otherMagic), notALevel},
        {{0x00, 0x0B, 0x04}, notALevel},
        {std::vector<std::uint8_t>(whole.begin(), whole.begin() + 6), "cut short in section header at byte 6"},
        {test::bytesOf(version3), "a level file of version 3; this program reads version 2 (compile its source again)"},
        {whole, ""},
    };
    for (const auto& [bytes, failure] : cases) {
        SCOPED_TRACE(bytes.size());
        // The old canvas has to go before instance() is called. Otherwise instance() would return
        // the object still alive, and reset would delete the very object it was given.
        canvas.reset();
        canvas.reset(Canvas3D::instance());
        // For these files the load succeeds exactly when there is no failure text. That is no
        // general rule: a level cut after its zones loads and still has a text.
        EXPECT_EQ(load(bytes), failure.empty());
        EXPECT_EQ(EngineIO::instance()->getFailure(), failure);
    }
    EXPECT_FALSE(EngineIO::instance()->load("/nonexistent/quarnel/Map.dat"));
    EXPECT_EQ(EngineIO::instance()->getFailure(), "it cannot be opened for reading");
}

TEST_F(EngineIOTest, ATruncatedFileLogsEveryLaterReaderInOrder) {
    const LevelData level = test::fullLevel();
    DataOutputStream out;
    MapWriter::writeHeader(out, level);
    const std::int64_t materialsAt = out.position();
    MapWriter::writeMaterials(out, level.textures, level.materials);
    const std::int64_t zonesAt = out.position();
    MapWriter::writeZones(out, level.zones);
    const std::int64_t cameraAt = out.position();
    MapWriter::writeCamera(out, level.camera);
    const std::int64_t lightsAt = out.position();
    MapWriter::writeLights(out, level.lightZones);
    const std::int64_t skyAt = out.position();
    MapWriter::writeSkyBox(out, level.skyBoxMaterials);
    const std::int64_t animationsAt = out.position();
    MapWriter::writeAnimations(out, level.animations);
    const std::int64_t particlesAt = out.position();
    MapWriter::writeParticles(out, level.sprites, level.particleSystems);
    const std::int64_t fontAt = out.position();
    MapWriter::writeTexture(out, level.font);
    const std::vector<std::uint8_t> whole = out.bytes();
    // The offsets noted above can only be used for cutting if this file, written section by
    // section, equals the one made in one go.
    ASSERT_EQ(whole, test::bytesOf(level));

    const std::string camera = "ERROR: Camera::load - std::ios_base::failure Exception";
    const std::string lights = "ERROR: Map::loadLights - std::ios_base::failure Exception";
    const std::string sky = "ERROR: SkyBox::load - std::ios_base::failure Exception";
    const std::string animations = "ERROR: AnimationManager::load - std::ios_base::failure Exception";
    const std::string particles = "ERROR: PartikelManager::load - std::ios_base::failure Exception";
    const std::string font = "ERROR: Texture::load - std::ios_base::failure Exception";
    const std::string loader = "ERROR: EngineIO::load - std::ios_base::failure Exception";
    struct Case {
        const char* name;
        std::int64_t length;
        bool loads;
        Lines lines;
        const char* cutIn; // the section the load says the file is cut short in; null: whole
    };
    // Up to the zone count a cut fails the load, and the loader logs its own line. From the camera
    // on, a reader that runs out logs its line and the load goes on, so the readers after it run
    // out too and add theirs in file order. The failure text names the first section alone.
    const Case cases[] = {
        {"after the header",
         materialsAt,
         false,
         {"ERROR: MaterialManager::load - std::ios_base::failure Exception", loader},
         "materials"},
        {"before the zone count", zonesAt, false, {loader}, "zones"},
        {"before the camera", cameraAt, true, {camera, lights, sky, animations, particles, font}, "camera"},
        {"inside the camera", cameraAt + 40, true, {camera, lights, sky, animations, particles, font}, "camera"},
        {"before the lights", lightsAt, true, {lights, sky, animations, particles, font}, "lights"},
        {"before the sky box", skyAt, true, {sky, animations, particles, font}, "sky"},
        {"before the animations", animationsAt, true, {animations, particles, font}, "animations"},
        {"before the particles", particlesAt, true, {particles, font}, "particles"},
        {"before the font", fontAt, true, {font}, "font"},
        {"whole", static_cast<std::int64_t>(whole.size()), true, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.reset();
        canvas.reset(Canvas3D::instance());
        test::LogCapture log;
        std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + c.length);
        EXPECT_EQ(load(cut), c.loads);
        // The diagnosis of the cut has a source and is left out here; it is counted on its own
        // below.
        EXPECT_EQ(readerLines(log), c.lines);
        // In words, once: where the file ends and in which section.
        const std::string failure =
            c.cutIn == nullptr ? ""
                               : std::string("cut short in section ") + c.cutIn + " at byte " + std::to_string(c.length);
        EXPECT_EQ(EngineIO::instance()->getFailure(), failure);
        if (c.loads && c.cutIn != nullptr) {
            // A level that loads all the same says so among its problems, once.
            std::size_t said = 0;
            for (const std::string& line : log.lines()) {
                said += line.find(failure) != std::string::npos ? 1 : 0;
            }
            EXPECT_EQ(said, 1u);
        }
    }

    // Cut inside the camera: the zone and eye height arrive, the vectors keep their defaults.
    canvas.reset();
    canvas.reset(Canvas3D::instance());
    // Forty bytes reach past the zone, the eye height and the position, but not to the end of the
    // heading. The load still succeeds, with the camera partly filled.
    std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + cameraAt + 40);
    test::LogCapture log;
    ASSERT_TRUE(load(cut));
    EXPECT_EQ(Map::instance()->zones.size(), 2u);
    EXPECT_EQ(Camera::instance()->currentZone, 1);
    EXPECT_EQ(Camera::instance()->eyeHeight, 64);
    EXPECT_EQ(Camera::instance()->position.y, 64.0f); // position complete
    EXPECT_EQ(Camera::instance()->heading.x, -1.0f);  // heading cut: default kept
}

TEST_F(EngineIOTest, EachSectionIsReadWhereTheWriterPutsItAndNamedAsTheFormatNamesIt) {
    // The file cut where each section starts: the first reader to fail is that section's, and
    // the loader says it was reading the section of that name.
    const LevelData level = test::fullLevel();
    DataOutputStream out;
    MapWriter::writeHeader(out, level);
    // At this point out holds the header and the sections before this one, so its bytes are a file
    // that ends exactly where this section starts. The section itself is appended at the end of
    // the pass, ready for the next.
    for (const LevelFormat::Section section : LevelFormat::sections) {
        SCOPED_TRACE(LevelFormat::name(section));
        const std::vector<std::uint8_t> cut = out.bytes();
        canvas.reset();
        canvas.reset(Canvas3D::instance());
        std::string failedIn;
        // The section name has to be read at the moment of the error, because the loader may go on
        // to later sections, which fail as well. The check for an empty name keeps the first one.
        Logging::instance()->setSink([&failedIn](const LogEntry& entry) {
            if (entry.level == LogLevel::Error && failedIn.empty()) {
                failedIn = EngineIO::instance()->currentSection();
            }
        });
        load(cut);
        // The sink holds a reference to failedIn, which ends with this pass, so it must be taken
        // out before then.
        Logging::instance()->setSink({});
        EXPECT_EQ(failedIn, LevelFormat::name(section));
        MapWriter::writeSection(out, section, level);
    }
    // With the last section appended the file is complete, so the format's list leaves no section
    // out and has them in the writer's order.
    EXPECT_EQ(out.bytes(), test::bytesOf(level));
}

TEST_F(EngineIOTest, ZoneCountsAreHeldToWhatTheFileCanHold) {
    LevelData level = LevelData::minimal();
    std::vector<std::uint8_t> bytes = test::bytesOf(level);
    // Writes the parts in front of the zones once more, only to learn at which byte the zone count
    // lies.
    DataOutputStream header;
    MapWriter::writeHeader(header, level);
    MapWriter::writeMaterials(header, level.textures, level.materials);
    const std::size_t countAt = static_cast<std::size_t>(header.position());
    for (std::int32_t count : {-5, 0, 0x7FFFFFFF}) {
        SCOPED_TRACE(count);
        canvas.reset();
        canvas.reset(Canvas3D::instance());
        std::vector<std::uint8_t> bad = bytes;
        for (int i = 0; i < 4; ++i) {
            // The highest byte goes first: -5 is FFFFFFFB, so FF goes to countAt and FB to countAt
            // + 3. The shift runs on the unsigned value to keep the sign out of it.
            bad[countAt + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(count) >> (24 - 8 * i));
        }
        test::LogCapture log;
        // Even a count the file cannot hold does not fail the load, unlike a file that ends before
        // the count itself.
        EXPECT_TRUE(load(bad));
        if (count <= 0) {
            EXPECT_TRUE(Map::instance()->zones.empty());
        } else {
            // The list must not grow to the claimed count: it stays within one zone for each 12
            // bytes between the count and the end of the file.
            EXPECT_LE(Map::instance()->zones.size(), (bytes.size() - countAt) / 12);
            // More zones than the rest of the file holds: it is cut short in the zones, which is
            // the one problem told, without the count's own line.
            const std::string failure = "cut short in section zones at byte " + std::to_string(bytes.size());
            EXPECT_EQ(EngineIO::instance()->getFailure(), failure);
            std::vector<std::string> problems;
            for (const LogEntry& entry : log.entries()) {
                if (!entry.source.empty()) {
                    problems.push_back(entry.source + ": " + entry.message);
                }
            }
            EXPECT_EQ(problems,
                      Lines{"EngineIO::load: the level is " + failure + "; what follows is missing"});
        }
    }
}

// Everything the loader filled, one line per record, for comparing two loads whole.
std::vector<std::string> loadedState() {
    std::vector<std::string> lines;
    auto add = [&lines](const std::string& line) { lines.push_back(line); };
    auto vec = [](const Vec& v) {
        return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
    };
    for (const auto& zone : Map::instance()->zones) {
        add("zone " + std::to_string(zone->id) + " sky " + std::to_string(zone->skyVisible) + " weights " +
            std::to_string(zone->ambientWeight) + " " + std::to_string(zone->directionalWeight) + " " +
            std::to_string(zone->pointWeight) + " lights " + std::to_string(zone->lights.size()));
        for (const auto& tile : zone->tiles) {
            std::string line = "  tile " + std::to_string(static_cast<std::int32_t>(tile->kind)) + " " +
                               std::to_string(tile->materialId) + " " + std::to_string(tile->zoneId) + " " +
                               std::to_string(tile->targetZone) + " " + std::to_string(tile->shiftMode) +
                               " " + std::to_string(tile->animationId);
            // The loop goes one past the count because the vertices end with a closing copy: a
            // tile of 4 vertices prints 5 of them, and a tile of 0 prints 1.
            for (int i = 0; i <= tile->vertexCount; ++i) {
                const Vertex& v = tile->vertices[i];
                line += " | " + vec(v) + " " + std::to_string(v.u) + " " + std::to_string(v.v);
            }
            add(line);
        }
    }
    const Camera* camera = Camera::instance();
    add("camera " + std::to_string(camera->currentZone) + " " + std::to_string(camera->eyeHeight) + " " +
        vec(camera->position) + " " + vec(camera->heading) + " " + vec(camera->viewDirection));
    for (const auto& face : SkyBox::instance()->faces) {
        // A face that was not made shows as -1, since 0 is a material index in use.
        add("sky " + std::to_string(face ? face->materialId : -1));
    }
    for (const auto& animation : AnimationManager::instance()->animations) {
        add("animation " + std::to_string(animation->kind));
    }
    for (const auto& sprite : PartikelManager::instance()->sprites) {
        add("sprite " + std::to_string(sprite->width) + " x " + std::to_string(sprite->height));
    }
    for (const auto& system : PartikelManager::instance()->systems) {
        add("system " + std::to_string(system->zone) + " " + std::to_string(system->kind) + " " +
            vec(system->position) + " " + std::to_string(system->spriteCount));
    }
    add("font " + std::to_string(TextMapper::instance()->font.width) + " x " +
        std::to_string(TextMapper::instance()->font.height));
    return lines;
}

// Three zones, the bad tile to go second in the first.
LevelData threeZones() {
    LevelData level = test::fullLevel();
    ZoneRecord third = ZoneRecord::box(3, {-256.0, 0.0, 256.0}, {256.0, 256.0, 768.0}, 1);
    // This mark in the last zone appears in loadedState, so a reader that lost its place after the
    // bad tile would not reproduce it.
    third.tiles[2].shiftMode = 3;
    level.zones.push_back(third);
    return level;
}

TEST_F(EngineIOTest, AVertexCountOutsideOneToFourCostsOneTileAndTheRestLoadsAsWritten) {
    std::vector<std::string> expected;
    {
        // The level without the bad tile sets the standard that the damaged ones are measured
        // against.
        ASSERT_TRUE(load(test::bytesOf(threeZones())));
        expected = loadedState();
        canvas.reset();
        canvas.reset(Canvas3D::instance());
    }
    for (int count : {0, 5, 1000}) {
        SCOPED_TRACE(count);
        LevelData level = threeZones();
        TileRecord bad = level.zones[0].tiles[0];
        bad.materialId = 1;
        // The file really holds as many vertex records as the count says, so a reader that passes
        // over that many lands on the start of the next tile.
        bad.vertices.assign(static_cast<std::size_t>(count), VertexRecord{1.0, 2.0, 3.0, 0.5, 0.5});
        level.zones[0].tiles.insert(level.zones[0].tiles.begin() + 1, bad);
        test::LogCapture log;
        ASSERT_TRUE(load(test::bytesOf(level)));
        ASSERT_EQ(log.errors().size(), 1u);
        EXPECT_NE(log.errors()[0].find("vertex count " + std::to_string(count)), std::string::npos);
        std::vector<std::string> state = loadedState();
        if (count == 0) {
            // Kept as an empty polygon: no vertex but the closing copy, at the origin.
            ASSERT_GT(state.size(), 2u);
            EXPECT_EQ(state[2], "  tile 1 1 1 0 0 -1 | 0.000000 0.000000 0.000000 0.000000 0.000000");
            state.erase(state.begin() + 2);
        }
        EXPECT_EQ(state, expected);
        canvas.reset();
        canvas.reset(Canvas3D::instance());
    }

    // A count far beyond the bytes left: the records it claims run past the end of the file, which
    // ends the zone list as a file cut right before the count does.
    LevelData level = threeZones();
    DataOutputStream out;
    MapWriter::writeHeader(out, level);
    MapWriter::writeMaterials(out, level.textures, level.materials);
    // The first zone is written field by field from here, because its bad tile claims 2147483647
    // vertices, more than a record could really carry. Its tile count is one higher to take that
    // tile in.
    out.writeInt(static_cast<std::int32_t>(level.zones.size()));
    const ZoneRecord& first = level.zones[0];
    out.writeInt(first.id);
    out.writeBool(first.skyVisible);
    out.writeInt(static_cast<std::int32_t>(first.tiles.size()) + 1);
    MapWriter::writeTile(out, first.tiles[0]);
    for (std::int32_t field : {2, 1, 1, 0, 0, -1}) {
        out.writeInt(field);
    }
    // Noted right before the count, so that the short file ends where the whole one makes its
    // false claim.
    const std::size_t cut = out.bytes().size();
    out.writeInt(0x7fffffff);
    // The rest of a regular level follows, which gives a reader plenty of bytes to mistake for
    // vertices or tiles. The comparison with the short file shows that none of them reach the
    // loaded state.
    for (std::size_t i = 1; i < first.tiles.size(); ++i) {
        MapWriter::writeTile(out, first.tiles[i]);
    }
    for (std::size_t z = 1; z < level.zones.size(); ++z) {
        MapWriter::writeZone(out, level.zones[z]);
    }
    MapWriter::writeCamera(out, level.camera);
    MapWriter::writeLights(out, level.lightZones);
    MapWriter::writeSkyBox(out, level.skyBoxMaterials);
    MapWriter::writeAnimations(out, level.animations);
    MapWriter::writeParticles(out, level.sprites, level.particleSystems);
    MapWriter::writeTexture(out, level.font);
    const std::vector<std::uint8_t> whole = out.bytes();
    const std::vector<std::uint8_t> shortFile(whole.begin(),
                                              whole.begin() + static_cast<std::ptrdiff_t>(cut));

    test::LogCapture shortLog;
    ASSERT_TRUE(load(shortFile));
    const std::vector<std::string> cutState = loadedState();
    canvas.reset();
    canvas.reset(Canvas3D::instance());
    test::LogCapture log;
    ASSERT_TRUE(load(whole));
    EXPECT_EQ(loadedState(), cutState);
    // rfind with position 0 looks at the start of the line alone and returns 0 on a match. With
    // fewer than two lines the 1 makes the check fail instead of reading past the end.
    ASSERT_EQ(cutState.size() > 1 ? cutState[1].rfind("  tile 1 ", 0) : 1u, 0u); // the tile before it stayed
    EXPECT_EQ(readerLines(log), readerLines(shortLog));
    EXPECT_NE(log.errors()[0].find("vertex count 2147483647"), std::string::npos);
}

// The font section alone, into a text mapper of its own.
// A font texture record: size, colour key, red, green and blue planes, texels.
test::LevelBytes fontRecord(std::int32_t width, std::int32_t height, std::int32_t colorKey) {
    test::LevelBytes bytes;
    // The three planes get different values, so colours read in the wrong order would show in the
    // palette.
    bytes.ints({width, height, colorKey}).fill(256, 200).fill(256, 100).fill(256, 50);
    return bytes.fill(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 3);
}

class EngineIOFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setSource(&clock);
        text = TextMapper::instance();
    }
    // No engine is involved, so the fixture owns the text mapper and deletes it, which also lets
    // the next instance() call start without a font. The clock source is installed before it and
    // taken out after it.
    void TearDown() override {
        delete text;
        Clock::setSource(nullptr);
    }

    VirtualTimeSource clock{1000};
    TextMapper* text = nullptr;
};

TEST_F(EngineIOFontTest, LoadsTheFontAsOneTextureRecord) {
    EXPECT_FALSE(text->hasFont()); // nothing to draw with before the font is read
    EXPECT_EQ(text->glyphWidth, 9);
    EXPECT_EQ(text->glyphHeight, 13);
    test::LogCapture log;
    const test::LevelBytes bytes = fontRecord(144, 122, 0);
    auto in = bytes.stream();
    EngineIO::loadFont(*in, *text);
    // The reader uses up the record to the byte, neither leaving texels behind nor reading on.
    EXPECT_EQ(in->position(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(text->hasFont());
    EXPECT_EQ(text->font.width, 144);
    EXPECT_EQ(text->font.height, 122);
    EXPECT_EQ(text->font.colorKey, 0);
    // The file holds red, green and blue as separate planes, while the palette puts the three side
    // by side with blue first: 50, 100, 200.
    EXPECT_EQ(text->font.palette[0], 50); // entries are blue, green, red
    EXPECT_EQ(text->font.palette[2], 200);
    EXPECT_EQ(TextMapper::instance(), text);
}

TEST_F(EngineIOFontTest, AFontThatCannotHoldEveryGlyphIsNotUsed) {
    struct Case {
        std::int32_t width, height;
    };
    // One column short, one row short, and too small both ways: either side alone is enough to
    // refuse the font.
    for (const Case c : {Case{143, 122}, Case{144, 121}, Case{16, 16}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        delete text;
        text = TextMapper::instance();
        test::LogCapture log;
        const test::LevelBytes bytes = fontRecord(c.width, c.height, -1);
        auto in = bytes.stream();
        EngineIO::loadFont(*in, *text);
        EXPECT_FALSE(text->hasFont());
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        // The offset in the message is the size of the record, so the font is judged only after
        // all of it has been read.
        EXPECT_EQ(log.lines(), (std::vector<std::string>{
                                   "ERROR: EngineIO::loadFont: font " + size +
                                   " is smaller than the 144x122 glyph atlas; no text is drawn (offset " +
                                   std::to_string(bytes.size()) + ")"}));
    }
}

TEST_F(EngineIOFontTest, ATruncatedFontLogsTheTextureReadersLine) {
    test::LogCapture log;
    test::LevelBytes bytes = fontRecord(144, 122, 0);
    bytes.cut(bytes.size() - 6); // ends inside the height
    auto in = bytes.stream();
    // The failure stays inside loadFont: nothing is thrown, the texture reader's line is the only
    // one, and no message about the atlas size follows.
    EngineIO::loadFont(*in, *text);
    EXPECT_FALSE(text->hasFont());
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"ERROR: Texture::load - std::ios_base::failure Exception"}));
}

} // namespace
} // namespace quarnel
