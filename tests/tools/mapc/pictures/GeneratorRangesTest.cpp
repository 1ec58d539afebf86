// Every number a generator takes is checked where it is written: each parameter the level format
// lists for a texture or sprite generator, set far outside any sound value, is an error at its
// key (and no generator is run with it, so none divides by zero or works for minutes).
#include "CompileHelpers.h"

#include "mapc/pictures/SpriteGenerators.h"
#include "mapc/pictures/TextureGenerators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace quarnel::test {
namespace {

struct Parameter {
    std::string generator;
    std::string key;
    bool pair = false; // written [a, b]
    bool sprite = false;
};

std::string readDoc() {
    std::ifstream in(QUARNEL_LEVEL_FORMAT_DOC);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Colours and words are checked as colours and words; every other parameter is a number.
bool isNumber(const std::string& key) {
    return key.find("color") == std::string::npos && key != "zenith" && key != "horizon" && key != "ground" &&
           key != "pattern";
}

// The number parameters of the generators as docs/level-format.md lists them: the table of texture
// generators and the sentence on sprite generators.
std::vector<Parameter> documentedParameters() {
    const std::string doc = readDoc();
    std::vector<Parameter> out;
    const std::regex row(R"(\| `([a-z]+)` \| [^|]* \| ([^|\n]*) \|)");
    const std::regex key(R"(`([a-z_]+)`( \[)?)");
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), row); it != std::sregex_iterator(); ++it) {
        const std::string generator = (*it)[1];
        const std::string params = (*it)[2];
        const std::vector<std::string> known = mapc::TextureGenerators::names();
        if (std::find(known.begin(), known.end(), generator) == known.end()) {
            continue; // another table
        }
        for (auto k = std::sregex_iterator(params.begin(), params.end(), key); k != std::sregex_iterator();
             ++k) {
            if (isNumber((*k)[1])) {
                out.push_back({generator, (*k)[1], (*k)[2].matched, false});
            }
        }
    }
    const std::size_t start = doc.find("Sprite generators:");
    const std::string sprites = doc.substr(start, doc.find("\n\n", start) - start);
    const std::regex entry(R"(`([a-z]+)` \(([^)]*)\))");
    for (auto it = std::sregex_iterator(sprites.begin(), sprites.end(), entry); it != std::sregex_iterator();
         ++it) {
        const std::string params = (*it)[2];
        for (auto k = std::sregex_iterator(params.begin(), params.end(), key); k != std::sregex_iterator();
             ++k) {
            if (isNumber((*k)[1])) {
                out.push_back({(*it)[1], (*k)[1], (*k)[2].matched, true});
            }
        }
    }
    return out;
}

std::string levelWith(const Parameter& p, const std::string& value) {
    const std::string section = p.sprite ? "sprites" : "textures";
    return basicTextures() + "\n[[" + section + "]]\nname = \"probe\"\ngenerator = \"" + p.generator +
           "\"\nsize = [64, 64]\n" + p.key + " = " + (p.pair ? "[" + value + ", " + value + "]" : value) +
           "\n" + zoneSection("hall", "[0, 0, 256, 256]") + cameraSection("hall", "[128, 128]");
}

TEST(GeneratorRanges, TheDocumentListsTheParametersOfEveryGenerator) {
    const std::vector<Parameter> parameters = documentedParameters();
    EXPECT_GT(parameters.size(), 50u);
    for (const char* generator : {"lava", "noise", "bricks", "glow", "smoke"}) {
        EXPECT_TRUE(std::any_of(parameters.begin(), parameters.end(), [&](const Parameter& p) {
            return p.generator == generator;
        })) << generator;
    }
}

TEST(GeneratorRanges, EveryNumberParameterIsCheckedAtItsKey) {
    for (const Parameter& p : documentedParameters()) {
        for (const char* value : {"0", "-1000000", "1000000"}) {
            SCOPED_TRACE(p.generator + " " + p.key + " = " + value);
            const std::string text = levelWith(p, value);
            const Compiled out = compileText(text);
            if (std::string(value) == "0" && out.ok) {
                continue; // nought is sound for many (no mortar, no rust)
            }
            ASSERT_FALSE(out.ok);
            const std::string messages = out.diagnostics.format();
            EXPECT_NE(messages.find("error: '" + p.key + "' must be"), std::string::npos) << messages;
            // The message stands where the value was written.
            const std::size_t at = text.find("\n" + p.key + " = ", text.find("\"probe\""));
            const int line = int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n')) + 2;
            EXPECT_NE(messages.find("test.toml:" + std::to_string(line) + ":"), std::string::npos)
                << messages;
        }
    }
}

// The case that divided by zero: a lava texture of no cells.
TEST(GeneratorRanges, LavaOfNoCellsIsAnErrorNotACrash) {
    const Compiled out = compileText(levelWith({"lava", "cells", true, false}, "0"));
    ASSERT_FALSE(out.ok);
    EXPECT_NE(out.diagnostics.format().find(":9: error: 'cells' must be 2 numbers from 1 to 256"),
              std::string::npos)
        << out.diagnostics.format();
}

} // namespace
} // namespace quarnel::test
