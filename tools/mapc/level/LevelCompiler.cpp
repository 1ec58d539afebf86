#include "mapc/level/LevelCompiler.h"

#include "mapc/core/CompileContext.h"
#include "mapc/core/TomlTable.h"
#include "mapc/level/LayoutChecker.h"
#include "mapc/level/LevelAssembler.h"
#include "mapc/level/LevelChecker.h"
#include "mapc/pictures/PictureReader.h"
#include "mapc/source/LightReader.h"
#include "mapc/source/MaterialTable.h"
#include "mapc/source/OpeningReader.h"
#include "mapc/source/ZoneReader.h"

#include "mapc/core/SourceFile.h"
#include "mapc/core/SourceLimits.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace quarnel::mapc {
namespace {

// The compile from start to end. The order of the stages is that of the names they need (the
// textures before the materials that show them, the zones before what stands in them) and fixes
// the order of the messages.
bool run(const toml::table& root, CompileContext& context, LevelData& out,
         std::vector<std::pair<std::int32_t, std::string>>& names) {
    Diagnostics& diag = context.diag;
    PictureReader pictures(context);
    MaterialTable materials(context, pictures);
    LightReader lights(context, pictures);
    ZoneReader zones(context, materials, lights);
    OpeningReader openings(context, zones, materials);
    LevelAssembler assembler(context);

    // A compile abandoned part-way (its pictures half painted) is a failed one.
    const auto abandoned = [&context, &diag] {
        if (context.stopped()) {
            diag.error(SourcePlace{context.file, 0, 0}, "the compile was stopped before its end");
        }
        return context.stopped();
    };
    TomlTable top(root, "the level", context.file, diag);
    pictures.readTextures(top);
    materials.readMaterials(top);
    pictures.readSprites(top);
    if (abandoned()) {
        return false;
    }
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
    if (abandoned()) {
        return false;
    }
    if (!diag.hasErrors()) {
        LevelChecker::check(context.level, context.places, diag);
    }
    if (!diag.hasErrors()) {
        LayoutChecker::check(context.level, zones.plans(), diag);
    }
    if (diag.hasErrors()) {
        return false;
    }
    out = std::move(context.level);
    names.clear();
    for (const ZonePlan& zone : zones.plans()) {
        names.emplace_back(zone.id, zone.name);
    }
    return true;
}

// The place of the first byte of text that does not belong to a valid UTF-8 sequence, columns
// counted in characters as the parser counts them; false when the text is valid.
bool firstInvalidUtf8(const std::string& text, SourcePlace& place, unsigned& byte) {
    int line = 1, column = 1;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
        // The size test comes before the loop that reads the following bytes and keeps it inside
        // text; a sequence cut off by the end of the text is invalid. C0 and C1 could only start
        // overlong two-byte forms.
        bool valid = length != 0 && i + length <= text.size() && !(length == 2 && c < 0xC2);
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        if (valid && length > 2) {
            // Overlong forms, surrogates and code points past U+10FFFF.
            std::uint32_t code = c & (0xFF >> (length + 1));
            // Each following byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC, which is
            // valid. ED A0 80 gives 0xD800, a surrogate, and is refused.
            for (std::size_t k = 1; k < length; ++k) {
                code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
            valid = !(length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) &&
                    !(length == 4 && (code < 0x10000 || code > 0x10FFFF));
        }
        if (!valid) {
            // The place and byte are those of the sequence's first byte, even when a later one
            // breaks it: C3 28 reports C3.
            place.line = line;
            place.column = column;
            byte = c;
            return true;
        }
        if (c == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
        i += length;
    }
    return false;
}

// "maps/a.toml" gives "maps"; a path without a slash gives an empty string.
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

LevelCompiler::LevelCompiler(Diagnostics& diag) : diagnostics(diag) {}

bool LevelCompiler::compileFile(const std::string& path, LevelData& level) {
    inputs.clear();
    std::string why;
    const SourceFile::Handle in = SourceFile::open(path, why);
    if (!in) {
        diagnostics.error(SourcePlace{path, 0, 0}, "cannot open the level description: " + why);
        return false;
    }
    // A description larger than any level needs is refused before a byte of it is read.
    struct stat status {};
    if (::fstat(::fileno(in.get()), &status) == 0 &&
        !SourceLimits::checkSize(std::size_t(status.st_size), path, diagnostics)) {
        return false;
    }
    std::string text;
    char chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) {
        text.append(chunk, got);
        if (text.size() > SourceLimits::MaxBytes) {
            break; // grew while being read; refused below
        }
    }
    if (std::ferror(in.get()) != 0) {
        diagnostics.error(SourcePlace{path, 0, 0}, "cannot read the level description");
        return false;
    }
    return compileText(text, path, directoryOf(path), level);
}

bool LevelCompiler::compileText(const std::string& text, const std::string& sourceName,
                                const std::string& baseDirectory, LevelData& level) {
    inputs.clear();
    if (!SourceLimits::check(text, sourceName, diagnostics)) {
        return false;
    }
    toml::table root;
    try {
        root = toml::parse(text, sourceName);
    } catch (const toml::parse_error& error) {
        const toml::source_region& region = error.source();
        SourcePlace place{sourceName, int(region.begin.line), int(region.begin.column)};
        std::string message(error.description());
        unsigned byte = 0;
        // The parser points one character before a bad byte; the description is read as UTF-8.
        if (message.find("utf-8") != std::string::npos && firstInvalidUtf8(text, place, byte)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", byte);
            message = std::string("byte ") + hex + " is not valid UTF-8; the description must be UTF-8 text";
        }
        diagnostics.error(place, message);
        return false;
    }
    CompileContext context(diagnostics, sourceName, baseDirectory);
    context.pictureCache = pictureCache;
    context.stop = stop;
    names.clear();
    const bool compiled = run(root, context, level, names);
    inputs = context.inputs;
    return compiled;
}

} // namespace quarnel::mapc
