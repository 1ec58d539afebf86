// Reads a level with the engine's own loader and describes what it holds and what is wrong
// with it: the readers' own failures and diagnoses (with section and byte offset) and the
// structural faults the loader cannot see, such as portals into zones that do not exist.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quarnel {
class Canvas3D;
}

namespace quarnel::tools {

struct Problem {
    std::string section;      // "materials", "zones", ...; "structure" across them; "source": the compiler's
    std::int64_t offset = -1; // byte offset in the file, -1 when the fault has no single place
    std::string message;
};

// The engine's managers are single instances, so only one inspector may exist at a time.
class LevelInspector {
public:
    LevelInspector();
    ~LevelInspector();

    // Loads the level; false when it cannot be loaded at all (bad header, unreadable file). A
    // level source (.toml) is compiled first, in memory: the compiler's errors and warnings are
    // problems placed in "source" (their `section`), and its zones keep their names.
    bool inspect(const std::string& path);
    // 0 loaded without problems, 1 loaded with problems, 2 not loadable.
    int exitStatus() const;
    // Human-readable description and the problem list.
    std::string report() const;
    // One JSON document with every section and the problems.
    std::string json() const;
    const std::vector<Problem>& getProblems() const { return problems; }
    // The level drawn from above as SVG with its problems in place (PlanDrawer); only the
    // problems when it could not be loaded.
    std::string plan() const;
    // What the emitter recipe of a particle system's kind makes: "flame", "smoke", ...
    static const char* particleKindName(int kind);

private:
    void checkStructure();
    // Pairs of floor tiles the overlap check compares at most (FloorOverlaps).
    static constexpr std::int64_t MaxOverlapPairs = 4'000'000;
    // Compiles the source at path into level-file bytes; false (with the problems noted) when it
    // has errors.
    bool compileSource(std::vector<std::uint8_t>& bytes);

    std::unique_ptr<Canvas3D> canvas; // owns the engine and with it every manager the loader fills
    std::string path;
    bool loaded = false;
    std::vector<Problem> problems;
    std::map<std::int32_t, std::string> zoneNames; // a source's names of its zones, by id
};

} // namespace quarnel::tools
