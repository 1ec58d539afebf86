/*
 * Turns a path or a byte buffer into one stream, checks the two header ints and lets each manager
 * consume its own part of that stream. Both load overloads end in loadFrom and differ only in the
 * opener they hand it. The readers share one stream position, so the order of
 * LevelFormat::sections has to be the order of the bytes. At every section change enter looks back
 * at the stream and keeps the first section where the input ran out; loadFrom makes the failure
 * text and the closing problem line from it.
 */
#include "engine/EngineIO.h"

#include "animation/AnimationManager.h"
#include "base/Logging.h"
#include "effects/PartikelManager.h"
#include "effects/SkyBox.h"
#include "engine/Camera.h"
#include "io/DataInputStream.h"
#include "io/GuardedReader.h"
#include "io/RecordCaps.h"
#include "io/StreamFailure.h"
#include "lighting/MaterialManager.h"
#include "raster/TextMapper.h"
#include "world/Map.h"

#include <string>

namespace quarnel {

namespace {

constexpr GuardedReader reader("EngineIO::load");

// Casts the pointer back to what the path overload of load passed in, so an opener fits only its
// own overload. The size has no meaning for a path and is ignored.
std::unique_ptr<DataInputStream> openFile(const void* source, std::size_t) {
    return std::make_unique<DataInputStream>(static_cast<const char*>(source));
}

std::unique_ptr<DataInputStream> openMemory(const void* source, std::size_t size) {
    return std::make_unique<DataInputStream>(static_cast<const std::uint8_t*>(source), size);
}

} // namespace

// Only the material manager goes into a unique_ptr and dies with this object; the other pointers
// are borrowed from their singletons.
EngineIO::EngineIO()
    : camera(Camera::instance()), skyBox(nullptr), animationManager(nullptr), partikelManager(nullptr),
      textMapper(nullptr) {
    map = Map::instance();
    materialManager.reset(MaterialManager::instance());
    skyBox = SkyBox::instance();
    animationManager = AnimationManager::instance();
    partikelManager = PartikelManager::instance();
    textMapper = TextMapper::instance();
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// MaterialManager type.
EngineIO::~EngineIO() = default;

std::int64_t EngineIO::currentOffset() const {
    return reading != nullptr ? reading->position() : -1;
}

bool EngineIO::load(const char* path) {
    return loadFrom(openFile, path, 0);
}

bool EngineIO::load(const std::uint8_t* data, std::size_t size) {
    return loadFrom(openMemory, data, size);
}

// A level cut short after the zone count still returns true: the cut shows in `failure` and in the
// log, not in the result.
bool EngineIO::loadFrom(std::unique_ptr<DataInputStream> (*open)(const void*, std::size_t),
                        const void* source, std::size_t size) {
    Logging* log = Logging::instance();
    if (log != nullptr) {
        log->endProblems(); // what was left out before this load is said first, and the counts start again
        log->beginLoad();
    }
    RecordCaps caps; // every reader of this load keeps within it
    // Textures and zones go before the header is looked at, so a file that is then refused still
    // costs the previous level its contents.
    if (materialManager) {
        materialManager->clearTextures();
    }
    if (map != nullptr) {
        map->clearZones();
    }
    bool loaded = false;
    bool header = false; // magic number and version read and right
    failure.clear();
    cutSection = nullptr;
    std::unique_ptr<DataInputStream> stream;
    // `reading` is still null, so this call only sets the name and tests for no cut.
    enter(LevelFormat::headerName);
    std::int32_t fileMagic = 0;
    std::int32_t fileVersion = 0;
    // The lambda works on the outer variables, so whatever was read before a failure stays usable
    // below: `header` tells a bad start from a later failure, and `loaded` turns true only after
    // the last section.
    reader.run([&] {
        stream = open(source, size);
        reading = stream.get();
        fileMagic = stream->readInt();
        fileVersion = stream->readInt();
        if (LevelFormat::isHeader(fileMagic, fileVersion)) {
            header = true;
            readSections(*stream);
            loaded = true;
        }
    });
    // Has to run while `reading` is still set, or a cut inside the last section would go
    // unnoticed. The empty name skips the end-of-file test, since here the file is meant to end.
    enter("");
    reading = nullptr;
    if (!header) {
        failure = headerFailure(stream.get(), fileMagic, fileVersion);
    } else if (cutSection != nullptr) {
        failure =
            std::string("cut short in section ") + cutSection + " at byte " + std::to_string(stream->size());
    }
    caps.report();
    if (log != nullptr) {
        log->endProblems(); // the problem lines left out after a cut stay out
    }
    if (loaded && cutSection != nullptr) {
        reader.problem(stream->size(), "the level is " + failure + "; what follows is missing");
    }
    // Closed last, because the failure text and the problem line still ask the stream for its
    // size.
    if (stream) {
        stream->close();
    }
    return loaded;
}

// Judges the section being left before the name changes. If the bytes end exactly after the
// lights, entering "sky" records "sky"; if the lights themselves ran short, it records "lights".
// Later calls leave the first finding alone. Names are kept as pointers, so their text must
// outlive the load.
void EngineIO::enter(const char* name) {
    if (cutSection == nullptr && reading != nullptr) {
        if (reading->hasRunShort()) {
            cutSection = section; // the section that ends here ran out of bytes
        } else if (*name != '\0' && reading->atEnd()) {
            cutSection = name; // the file ends where this section should begin
        }
    }
    section = name;
}

// The tests run from least input to most, and each relies on the ones before: once size and magic
// number have passed, only the version is left to blame.
std::string EngineIO::headerFailure(const DataInputStream* stream, std::int32_t fileMagic,
                                    std::int32_t fileVersion) {
    const std::string expected = "the magic number " + std::to_string(LevelFormat::magic);
    // The stream is null when the opener failed before returning one.
    if (stream == nullptr) {
        return "it cannot be opened for reading";
    }
    if (stream->size() == 0) {
        return "not a level file: it is empty (a level file starts with " + expected + ")";
    }
    if (stream->size() < LevelFormat::intBytes || fileMagic != LevelFormat::magic) {
        return "not a level file: its first bytes are not " + expected;
    }
    if (stream->size() < LevelFormat::headerBytes) {
        return std::string("cut short in section ") + LevelFormat::headerName + " at byte " +
               std::to_string(stream->size());
    }
    return "a level file of version " + std::to_string(fileVersion) + "; this program reads version " +
           std::to_string(LevelFormat::version) + " (compile its source again)";
}

void EngineIO::readSections(DataInputStream& stream) {
    for (const LevelFormat::Section section : LevelFormat::sections) {
        enter(LevelFormat::name(section));
        readSection(section, stream);
    }
}

void EngineIO::readSection(LevelFormat::Section section, DataInputStream& stream) {
    using Section = LevelFormat::Section;
    // There is no default case, so a compiler that checks enum switches can point out a section
    // added without a reader.
    switch (section) {
    case Section::Materials:
        if (materialManager) {
            materialManager->load(stream);
        }
        return;
    case Section::Zones:
        return readZones(stream);
    case Section::Camera:
        if (camera != nullptr) {
            camera->load(stream);
        }
        return;
    case Section::Lights:
        if (map != nullptr) {
            map->loadLights(stream);
        }
        return;
    case Section::Sky:
        if (skyBox != nullptr) {
            skyBox->load(stream);
        }
        return;
    case Section::Animations:
        if (animationManager != nullptr) {
            animationManager->load(stream);
        }
        return;
    case Section::Particles:
        if (partikelManager != nullptr) {
            partikelManager->load(stream);
        }
        return;
    case Section::Font:
        if (textMapper != nullptr) {
            loadFont(stream, *textMapper);
        }
        return;
    }
}

// A failure thrown here passes through readSections to the guard in loadFrom, so no later section
// is read and load returns false.
void EngineIO::readZones(DataInputStream& stream) {
    if (stream.hasRunShort()) {
        // A record before the zones declared more than the input held: the bytes here are not the
        // zone count, which lies past the cut as surely as after a short read.
        throw StreamFailure("Error in readInt");
    }
    // Taken before the read, so the problem line points at the count itself and not at the byte
    // after it.
    std::int64_t countAt = stream.position();
    std::int32_t zoneCount = stream.readInt();
    // Every zone record takes at least its three header ints, so a count beyond what the rest of the
    // file could hold is cut down: the zones past the end would only be empty failed records.
    std::int64_t possible = stream.remaining() / LevelFormat::zoneRecordBytes;
    // Three ints take 12 bytes, so with 120 bytes left a count of 50 becomes 10. The cast back is
    // lossless, as `possible` is below an int here. A negative count passes this test and the loop
    // below runs zero times.
    if (zoneCount > possible) {
        reader.shortfall(stream, countAt,
                         "zone count " + std::to_string(zoneCount) + " exceeds what the remaining " +
                             std::to_string(stream.remaining()) + " bytes can hold; reading " +
                             std::to_string(possible));
        zoneCount = static_cast<std::int32_t>(possible);
    }
    for (std::int32_t i = 0; i < zoneCount; ++i) {
        auto zone = std::make_unique<Zone>();
        // Read even when the zone will not be kept, because the next record starts where this one
        // ends.
        zone->load(stream);
        if (map == nullptr) {
            continue;
        }
        if (RecordCaps::admitCurrent(RecordCaps::Kind::Zone)) {
            map->zones.push_back(std::move(zone));
        } else if (RecordCaps* tally = RecordCaps::current()) {
            // The refused zone is destroyed at the end of this turn, so the tiles and portals
            // counted for it are given back.
            tally->release(RecordCaps::Kind::Tile, static_cast<std::int64_t>(zone->tiles.size()));
            tally->release(RecordCaps::Kind::Portal, zone->portalCount());
        }
    }
    if (map != nullptr) {
        map->indexZones(); // every later section and every frame finds zones by id
    }
}

void EngineIO::loadFont(DataInputStream& stream, TextMapper& text) {
    // Texture::load catches and logs its own failures and keeps whatever it read.
    Texture& font = text.font;
    font.load(stream);
    // An empty font is passed over in silence, since Texture::load has already logged why.
    if (!font.pixels.empty() &&
        (font.width < TextMapper::atlasWidth || font.height < TextMapper::atlasHeight)) {
        Logging::instance()->problem(
            "EngineIO::loadFont", stream.position(),
            "font " + std::to_string(font.width) + "x" + std::to_string(font.height) +
                " is smaller than the " + std::to_string(TextMapper::atlasWidth) + "x" +
                std::to_string(TextMapper::atlasHeight) + " glyph atlas; no text is drawn");
    }
}

} // namespace quarnel
