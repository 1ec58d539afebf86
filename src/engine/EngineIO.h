// Reads a whole level file in one pass: the header, then each section handed to the component
// that owns it, in file order. Only the header and the zone count are read here; every section
// reader catches, logs and survives its own failures.
#pragma once

#include "base/SingleInstance.h"
#include "io/LevelFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quarnel {

class Camera;
class DataInputStream;
class Map;
class MaterialManager;
class PartikelManager;
class SkyBox;
class AnimationManager;
class TextMapper;

class EngineIO : public SingleInstance<EngineIO> {
public:
    // Destroys the material manager, which it owns.
    virtual ~EngineIO();
    EngineIO(const EngineIO&) = delete;
    EngineIO& operator=(const EngineIO&) = delete;

    // Reads the level file at `path`, each section into its owner; true when the header was right
    // and the loader's own reads succeeded (section readers that fail log their error and loading
    // goes on).
    bool load(const char* path);
    // The same from bytes in memory (fuzzing, tests, tools).
    bool load(const std::uint8_t* data, std::size_t size);
    // What was wrong with the input of the last load, in words, with where: "not a level file:
    // ...", "cut short in section zones at byte 300000"; empty when it held a whole level. A load
    // that went on past a cut (the cut after the zone count) has logged it as a problem too, the
    // only problem line after the cut: the readers' own lines about it are left out.
    const std::string& getFailure() const { return failure; }

    // While load runs: the section being read (LevelFormat's name for it: "header", "materials",
    // "zones", "camera", "lights", "sky", "animations", "particles", "font") and the stream's byte
    // offset, so a log sink can place every line it receives; "" and -1 outside load.
    const char* currentSection() const { return section; }
    std::int64_t currentOffset() const;

    // The last section: the overlay's font, one texture record, into the text mapper's font.
    // Never throws; a font too small to hold every glyph is logged, and the mapper draws nothing
    // with it.
    static void loadFont(DataInputStream& stream, TextMapper& text);

private:
    friend class SingleInstance<EngineIO>;
    EngineIO();
    bool loadFrom(std::unique_ptr<DataInputStream> (*open)(const void*, std::size_t), const void* source,
                  std::size_t size);
    // Every section after the header, in the format's order, each by its owner.
    void readSections(DataInputStream& stream);
    void readSection(LevelFormat::Section section, DataInputStream& stream);
    // The zone count and that many zone records, into the map; a stream failure when the input was
    // found cut before them.
    void readZones(DataInputStream& stream);

    // A new section begins: where the input first ran short is kept, then the section changes.
    void enter(const char* name);
    // The reason of a load whose header could not be read or was not a level's.
    static std::string headerFailure(const DataInputStream* stream, std::int32_t fileMagic,
                                     std::int32_t fileVersion);

    const char* section = "";           // see currentSection
    const char* cutSection = nullptr;   // the section in which the input first ran short; null: none
    std::string failure;                // see getFailure
    DataInputStream* reading = nullptr; // the stream during load; not owned
    Map* map;
    std::unique_ptr<MaterialManager> materialManager;
    Camera* camera;
    SkyBox* skyBox;
    AnimationManager* animationManager;
    PartikelManager* partikelManager;
    TextMapper* textMapper; // destroyed by the renderer
};

} // namespace quarnel
