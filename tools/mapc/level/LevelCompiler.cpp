#include "mapc/level/LevelCompiler.h"

#include "mapc/level/CompileContext.h"
#include "mapc/level/LevelAssembler.h"
#include "mapc/level/LevelChecker.h"
#include "mapc/level/MaterialTable.h"
#include "mapc/pictures/PictureReader.h"
#include "mapc/source/LightReader.h"
#include "mapc/source/OpeningReader.h"
#include "mapc/source/TomlTable.h"
#include "mapc/source/ZoneReader.h"

#include <fstream>
#include <sstream>

namespace quarnel::mapc {
namespace {

// The compile from start to end. The order of the stages is that of the names they need (the
// textures before the materials that show them, the zones before what stands in them) and fixes
// the order of the messages.
bool run(const toml::table& root, CompileContext& context, LevelData& out) {
    Diagnostics& diag = context.diag;
    PictureReader pictures(context);
    MaterialTable materials(context, pictures);
    LightReader lights(context, pictures);
    ZoneReader zones(context, materials, lights);
    OpeningReader openings(context, zones, materials);
    LevelAssembler assembler(context);

    TomlTable top(root, "the level", context.file, diag);
    pictures.readTextures(top);
    materials.readMaterials(top);
    pictures.readSprites(top);
    const std::int32_t eyeHeight = LevelAssembler::peekEyeHeight(root);
    zones.readZoneNames(top);
    zones.readZones();
    openings.readOpenings(top);
    assembler.readAnimations(top);
    assembler.build(zones.plans(), openings.plans(), eyeHeight);
    lights.readLighting(top, zones);
    lights.readParticles(top, zones);
    assembler.readCamera(top, zones);
    materials.readSky(top);
    pictures.readFont(top);
    top.finish();
    if (!diag.hasErrors()) {
        LevelChecker::check(context.level, context.places, diag);
    }
    if (diag.hasErrors()) {
        return false;
    }
    out = std::move(context.level);
    return true;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

LevelCompiler::LevelCompiler(Diagnostics& diag) : diagnostics(diag) {}

bool LevelCompiler::compileFile(const std::string& path, LevelData& level) {
    inputs.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diagnostics.error(SourcePlace{path, 0, 0}, "cannot open the level description");
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return compileText(text.str(), path, directoryOf(path), level);
}

bool LevelCompiler::compileText(const std::string& text, const std::string& sourceName,
                                const std::string& baseDirectory, LevelData& level) {
    inputs.clear();
    toml::table root;
    try {
        root = toml::parse(text, sourceName);
    } catch (const toml::parse_error& error) {
        const toml::source_region& region = error.source();
        diagnostics.error(SourcePlace{sourceName, int(region.begin.line), int(region.begin.column)},
                          std::string(error.description()));
        return false;
    }
    CompileContext context(diagnostics, sourceName, baseDirectory);
    context.pictureCache = pictureCache;
    const bool compiled = run(root, context, level);
    inputs = context.inputs;
    return compiled;
}

} // namespace quarnel::mapc
