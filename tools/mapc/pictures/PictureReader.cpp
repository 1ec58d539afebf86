/*
 * Turns the texture, sprite and font tables of a level description into records in context.level,
 * reporting mistakes to context.diag and going on to the next table. Files are loaded through
 * PictureFiles; generated pictures first pass the shared pixel budget in takePixels and are then
 * painted frame by frame in generateFrames. Textures may come from the picture cache instead of
 * being painted. readTextures and readSprites also fill the name maps that texturesNamed and
 * resolveSprites search, so they must run before those lookups. The font stands apart and uses
 * neither the maps nor the budget.
 */
#include "mapc/pictures/PictureReader.h"

#include "mapc/pictures/FontRasteriser.h"
#include "mapc/pictures/PictureCache.h"
#include "mapc/pictures/PngFile.h"
#include "mapc/pictures/Quantiser.h"
#include "mapc/pictures/SpriteGenerators.h"
#include "mapc/pictures/TextureGenerators.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <type_traits>
#include <vector>

namespace quarnel::mapc {
namespace {

// Frame numbers therefore end at 63, well within the three digits that a reference such as
// "name#63" may have.
constexpr int MaxFrames = 64;

// Keys of texture and sprite tables that are not handed to the generator.
const std::set<std::string>& pictureKeys() {
    // A key that the table readers handle themselves has to be listed here. Otherwise
    // collectParams would hand it to the generator, and reportParams would reject it as an unknown
    // parameter if the generator did not ask for it.
    static const std::set<std::string> keys = {"name",   "file", "generator", "size",
                                               "frames", "seed", "color_key"};
    return keys;
}

// A colour key: a palette index, or -1 for none.
std::optional<std::int32_t> colorKeyOf(TomlTable& t) {
    // Absent and -1 mean different things: without the key, the transparent entry found in the
    // file or by the quantiser is used, while a written -1 overrides it and leaves the texture
    // without one.
    const std::optional<std::int64_t> key = t.integer("color_key", -1, 255);
    return key ? std::optional<std::int32_t>(std::int32_t(*key)) : std::nullopt;
}

} // namespace

PictureReader::PictureReader(CompileContext& compile) : context(compile), files(compile) {}

// Hands the keys of a picture table that the compiler does not know itself to a generator.
void PictureReader::collectParams(const toml::table& table, TomlTable& reader, GeneratorParams& params) {
    for (auto&& [key, value] : table) {
        const std::string name(key.str());
        if (pictureKeys().count(name) != 0) {
            continue;
        }
        // The result is not needed; the call marks the key as read, so that finish() does not
        // report a generator's parameter as an unknown key.
        reader.node(name);
        if (const auto* s = value.as_string()) {
            params.setText(name, s->get(), context.placeOf(value));
        } else if (const auto* list = value.as_array()) {
            std::vector<double> numbers;
            bool ok = true;
            for (const toml::node& element : *list) {
                double v = 0.0;
                // Once one element fails, ok stays false and the rest are not converted. The zeros
                // pushed for them do no harm, since the list is handed on only when ok is true.
                ok = ok && TomlTable::realOf(element, v);
                numbers.push_back(v);
            }
            if (!ok) {
                context.diag.error(context.placeOf(value),
                                   "'" + name + "' must be a number, a list of numbers or a word");
            }
            for (std::size_t i = 0; ok && i < numbers.size(); ++i) {
                // Each element is checked at its own place in the file, so the message points at
                // the bad number and not at the start of the list. The loop ends at the first one
                // out of range.
                ok = TomlTable::checkRange(context.diag, context.placeOf(*list->get(i)), name, reader.name(),
                                           numbers[i], ranges::Coordinate);
            }
            if (ok) {
                params.setNumbers(name, numbers, context.placeOf(value));
            }
        } else if (const auto* b = value.as_boolean()) {
            // Generators receive numbers and words, so true arrives as 1 and false as 0.
            params.setNumbers(name, {b->get() ? 1.0 : 0.0}, context.placeOf(value));
        } else {
            double v = 0.0;
            if (TomlTable::realOf(value, v)) {
                if (TomlTable::checkRange(context.diag, context.placeOf(value), name, reader.name(), v,
                                          ranges::Coordinate)) {
                    params.setNumbers(name, {v}, context.placeOf(value));
                }
            } else {
                context.diag.error(context.placeOf(value),
                                   "'" + name + "' must be a number, a list of numbers or a word");
            }
        }
    }
}

void PictureReader::reportParams(const GeneratorParams& params, const std::string& generator,
                                 const SourcePlace& place) {
    // These are the problems gathered in params, so this has to run after the generator has asked
    // for its values.
    for (const Diagnostic& problem : params.problems()) {
        context.diag.error(problem.place, problem.message);
    }
    for (const std::string& key : params.unused()) {
        const SourcePlace where = params.placeOf(key);
        // A key without a known line falls back to the place of the whole table, so that the
        // message still leads somewhere.
        context.diag.error(where.line > 0 ? where : place,
                           "generator '" + generator + "' has no parameter '" + key + "'");
    }
}

// Paints the frames of a generated texture or sprite and hands each picture to add; stops at the
// first frame the generator refuses. The table's other keys are the generator's parameters.
template <typename Generators>
void PictureReader::generateFrames(const toml::table& table, TomlTable& t, const std::string& generator,
                                   const std::vector<double>& size, std::int32_t frames, std::uint32_t seed,
                                   const std::function<void(const Picture&)>& add) {
    // One set of parameters serves the whole book. A key that a single frame asks for is therefore
    // not reported as unused, and problems are reported once after the loop instead of once per
    // frame.
    GeneratorParams params;
    collectParams(table, t, params);
    for (int frame = 0; frame < frames && !context.stopped(); ++frame) {
        typename Generators::Request request{generator, int(size[0]), int(size[1]), frame, frames, seed};
        // The stop request is passed into texture painting, so that a large canvas can be
        // abandoned midway. Sprite requests do not get it here; for them the loop's own test
        // between frames applies.
        if constexpr (std::is_same_v<Generators, TextureGenerators>) {
            request.stop = context.stop;
        }
        Picture picture;
        std::string error;
        if (!Generators::generate(request, params, picture, &error)) {
            context.diag.error(t.placeOf("generator"), error);
            break;
        }
        add(picture);
    }
    if (!context.stopped()) { // an abandoned generator has not asked for all its parameters
        reportParams(params, generator, t.place());
    }
}

// Charges a generated picture to the budget that textures and sprites share, before anything is
// painted. For example, 256 x 256 in 4 frames costs 262144 pixels. A refused picture costs
// nothing, so a smaller one later in the description can still fit. Callers check size and frames
// first, which keeps the product at or below 4096 x 4096 x 64, or 1073741824.
bool PictureReader::takePixels(const toml::table& table, TomlTable& t, const std::vector<double>& size,
                               std::int32_t frames, const std::string& what) {
    const std::size_t pixels = std::size_t(size[0]) * std::size_t(size[1]) * std::size_t(frames);
    // Comparing with what is left, rather than adding first, avoids overflow. The subtraction
    // cannot wrap, because the total grows only after this test has passed.
    if (pixels <= MaxGeneratedPixels - generatedPixels) {
        generatedPixels += pixels;
        return true;
    }
    context.diag.error(t.placeOf("size"),
                       what + " would paint " + std::to_string(pixels) + " pixels (" +
                           std::to_string(int(size[0])) + " x " + std::to_string(int(size[1])) + " x " +
                           std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
                           "), more than the " + std::to_string(MaxGeneratedPixels - generatedPixels) +
                           " left of the " + std::to_string(MaxGeneratedPixels) +
                           " a level's generated pictures may hold; make it smaller or give it fewer frames");
    GeneratorParams unused;
    collectParams(table, t, unused); // its parameters are not reported as unknown keys as well
    return false;
}

void PictureReader::readTextures(TomlTable& top) {
    for (const toml::table* table : top.tables("textures")) {
        // Taken before the table's keys are read, so that a message about one of those keys also
        // keeps the frames out of the cache.
        const std::size_t messagesBefore = context.diag.entries().size();
        TomlTable t(*table, "texture", context.file, context.diag);
        // The number is the count of distinct names so far: an unnamed table after two differently
        // named ones becomes "texture2". Frames do not count here, unlike in the default names of
        // sprites.
        const std::string name = t.text("name").value_or("texture" + std::to_string(textureNames.size()));
        const std::optional<std::string> path = t.text("file");
        const std::optional<std::string> generator = t.text("generator");
        const std::optional<std::vector<double>> size = t.reals("size", 2, ranges::Coordinate);
        const std::optional<std::int32_t> colorKey = colorKeyOf(t);
        const std::int32_t frames = t.int32("frames").value_or(1);
        // The upper bound is the largest 32-bit value, so the cast loses nothing.
        const std::uint32_t seed = std::uint32_t(t.integer("seed", 0, 4294967295).value_or(1));
        TextureEntry entry;
        entry.place = t.place();
        if (frames < 1 || frames > MaxFrames) {
            context.diag.error(t.placeOf("frames"), "frames must be 1 to " + std::to_string(MaxFrames));
        } else if (path && generator) {
            context.diag.error(t.place(), "texture '" + name + "' has both a file and a generator");
        } else if (path) {
            // The file is still read after this error, so that problems with the picture itself
            // show up in the same compile.
            if (frames != 1) {
                context.diag.error(t.placeOf("frames"), "a texture from a file has one frame");
            }
            TextureRecord texture;
            if (files.textureFromFile(*path, colorKey, t.placeOf("file"), PictureFiles::TextureLimits,
                                      texture)) {
                // A size given beside a file is a check, not a request to scale. On a mismatch the
                // texture is still added, which keeps the positions of later textures unchanged.
                if (size && (int((*size)[0]) != texture.width || int((*size)[1]) != texture.height)) {
                    context.diag.error(t.placeOf("size"), *path + " is " + std::to_string(texture.width) +
                                                              "x" + std::to_string(texture.height) +
                                                              ", not the size given");
                }
                entry.indices.push_back(addTexture(std::move(texture), t.place(), name));
            }
        } else if (generator) {
            if (!size) {
                // An empty size with the key present means that a value was written but could not
                // be taken, so calling it missing would mislead.
                if (!t.has("size")) {
                    t.missing(t.place(), "generated texture '" + name + "' needs a size = [width, height]");
                }
            } else if ((*size)[0] < 1 || (*size)[1] < 1 || (*size)[0] > 4096 || (*size)[1] > 4096) {
                context.diag.error(t.placeOf("size"), "texture size must be 1 to 4096");
            } else if (takePixels(*table, t, *size, frames, "texture '" + name + "'")) {
                // The cache is consulted inside this call, after the budget was charged. A texture
                // taken from the cache thus counts as many pixels as a painted one, and whether a
                // level fits does not depend on what was compiled before.
                generateTexture(*table, t, *generator, *size, frames, seed, colorKey, messagesBefore, name,
                                entry);
            }
        } else {
            t.missing(t.place(), "texture '" + name + "' needs a file or a generator");
        }
        t.finish();
        // The name is registered even if no picture was made. References to it then resolve to an
        // empty list, which spares the user a second error about an unknown name. On a duplicate,
        // emplace leaves the first entry in place.
        const auto [known, added] = textureNames.emplace(name, entry);
        if (!added) {
            context.diag.error(t.placeOf("name"), "a texture named '" + name + "' exists already (line " +
                                                      std::to_string(known->second.place.line) +
                                                      "); this one is left out");
            // Its pictures stay in the level's list so that the positions of the others do not move.
            if (leftOut.empty()) {
                leftOut = "the texture at line " + std::to_string(t.place().line) +
                          ", left out for reusing the name '" + name + "'";
            }
        }
    }
}

// The frames of a generated texture, painted and reduced to a palette, or taken from the picture
// cache when the same table compiled without a message before.
void PictureReader::generateTexture(const toml::table& table, TomlTable& t, const std::string& generator,
                                    const std::vector<double>& size, std::int32_t frames, std::uint32_t seed,
                                    std::optional<std::int32_t> colorKey, std::size_t messagesBefore,
                                    const std::string& name, TextureEntry& entry) {
    // Each frame of a flip-book is named by its place in the book.
    auto frameName = [&] { return frames > 1 ? name + "#" + std::to_string(entry.indices.size()) : name; };
    std::string key;
    if (context.pictureCache != nullptr) {
        std::ostringstream text;
        // The whole table goes into the key, including name, size, seed, frames and color_key, so
        // changing one of these values leads to a new painting.
        text << table;
        key = text.str();
        if (const std::vector<TextureRecord>* cached = context.pictureCache->find(key)) {
            GeneratorParams params;
            collectParams(table, t, params); // the generator's keys count as read, as when it runs
            for (const TextureRecord& texture : *cached) {
                // addTexture takes its record by value, so the level gets a copy and the cached
                // frames stay intact for the next compile.
                entry.indices.push_back(addTexture(texture, t.place(), frameName()));
            }
            return;
        }
    }
    std::vector<TextureRecord> made;
    generateFrames<TextureGenerators>(table, t, generator, size, frames, seed, [&](const Picture& picture) {
        const Quantiser::Result reduced = Quantiser::quantise(picture, true);
        TextureRecord texture =
            PictureFiles::textureFrom(reduced.picture, colorKey.value_or(reduced.colorKey));
        if (context.pictureCache != nullptr) {
            // Copied before the record is moved into the level on the next statement; the copy is
            // what the cache will keep.
            made.push_back(texture);
        }
        // frameName() is evaluated before the index is appended, so the first frame of "lava" is
        // named "lava#0" and the second "lava#1".
        entry.indices.push_back(addTexture(std::move(texture), t.place(), frameName()));
    });
    // A hit skips the generator and with it its messages. Keeping a table that caused one would
    // silence that message in the next compile, although the description had not changed.
    if (context.pictureCache != nullptr && context.diag.entries().size() == messagesBefore) {
        context.pictureCache->keep(key, std::move(made));
    }
}

// The three lists run in parallel: the position returned here finds the record, its place and its
// name. Anything that adds a texture has to extend them together.
std::int32_t PictureReader::addTexture(TextureRecord texture, const SourcePlace& place,
                                       const std::string& name) {
    context.level.textures.push_back(std::move(texture));
    context.places.textures.push_back(place);
    context.places.textureNames.push_back(name);
    return std::int32_t(context.level.textures.size() - 1);
}

// Texture positions named by "name" (all frames) or "name#k" (one frame).
bool PictureReader::texturesNamed(const std::string& reference, std::vector<std::int32_t>& indices) {
    const std::size_t hash = reference.rfind('#');
    auto it = textureNames.find(reference);
    // The full reference is tried first, so a texture whose own name contains '#' wins over the
    // reading as a frame number. Indices are appended to what the caller already has, and true may
    // come with none if the texture failed to load.
    if (it != textureNames.end()) {
        indices.insert(indices.end(), it->second.indices.begin(), it->second.indices.end());
        return true;
    }
    if (hash != std::string::npos) {
        it = textureNames.find(reference.substr(0, hash));
        const std::string digits = reference.substr(hash + 1);
        if (it != textureNames.end() && !digits.empty() &&
            digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 4) {
            // The tests above leave one to three digits, so stoi can neither throw nor overflow.
            // For "lava#2" the digits are "2", which picks the third frame.
            const std::size_t frame = std::size_t(std::stoi(digits));
            if (frame < it->second.indices.size()) {
                indices.push_back(it->second.indices[frame]);
                return true;
            }
        }
    }
    return false;
}

void PictureReader::readSprites(TomlTable& top) {
    for (const toml::table* table : top.tables("sprites")) {
        TomlTable t(*table, "sprite", context.file, context.diag);
        // This counts sprite records, not tables: after a single sprite of 4 frames, an unnamed
        // one is called "sprite4", which is also the position of its first frame.
        const std::string name =
            t.text("name").value_or("sprite" + std::to_string(context.level.sprites.size()));
        const std::optional<std::string> path = t.text("file");
        const std::optional<std::string> generator = t.text("generator");
        const std::optional<std::vector<double>> size = t.reals("size", 2, ranges::Coordinate);
        const std::int32_t frames = t.int32("frames").value_or(1);
        const std::uint32_t seed = std::uint32_t(t.integer("seed", 0, 4294967295).value_or(1));
        std::vector<std::int32_t> indices;
        auto add = [&](const Picture& picture) {
            SpriteRecord sprite;
            sprite.width = picture.width;
            sprite.height = picture.height;
            sprite.pixels.resize(picture.rgba.size());
            for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
                // The level's sprites store opacity first, while Picture stores it last: red 10,
                // green 20, blue 30, opacity 255 becomes 255, 10, 20, 30.
                sprite.pixels[i] = picture.rgba[i + 3];
                sprite.pixels[i + 1] = picture.rgba[i];
                sprite.pixels[i + 2] = picture.rgba[i + 1];
                sprite.pixels[i + 3] = picture.rgba[i + 2];
            }
            context.level.sprites.push_back(std::move(sprite));
            context.places.sprites.push_back(t.place());
            indices.push_back(std::int32_t(context.level.sprites.size() - 1));
        };
        if (frames < 1 || frames > MaxFrames) {
            context.diag.error(t.placeOf("frames"), "frames must be 1 to " + std::to_string(MaxFrames));
        } else if (path && generator) {
            context.diag.error(t.place(), "sprite '" + name + "' has both a file and a generator");
        } else if (path) {
            Picture picture;
            if (files.spriteFromFile(*path, t.placeOf("file"), picture)) {
                add(picture);
            }
        } else if (generator) {
            if (!size || (*size)[0] < 1 || (*size)[1] < 1 || (*size)[0] > 1024 || (*size)[1] > 1024) {
                context.diag.error(t.place(), "generated sprite '" + name +
                                                  "' needs a size = [width, height] of 1 to 1024");
            } else if (takePixels(*table, t, *size, frames, "sprite '" + name + "'")) {
                generateFrames<SpriteGenerators>(*table, t, *generator, *size, frames, seed, add);
            }
        } else if (size && (*size)[0] * (*size)[1] == 0.0 && (*size)[0] >= 0 && (*size)[1] >= 0) {
            // A sprite without pixels, as a decompiled level may hold.
            SpriteRecord sprite;
            // One side may be nonzero, as in [0, 16]. The size is kept and the pixel list stays
            // empty, and the record takes a position like other sprites.
            sprite.width = std::int32_t((*size)[0]);
            sprite.height = std::int32_t((*size)[1]);
            context.level.sprites.push_back(sprite);
            context.places.sprites.push_back(t.place());
            indices.push_back(std::int32_t(context.level.sprites.size() - 1));
        } else {
            t.missing(t.place(), "sprite '" + name + "' needs a file or a generator");
        }
        t.finish();
        // The first sprite keeps the name. The records of the second are already in the level and
        // stay there, so later positions do not shift, but the name does not lead to them.
        if (!spriteNames.emplace(name, indices).second) {
            context.diag.error(t.placeOf("name"), "a sprite named '" + name + "' exists already");
        }
    }
}

// Appends the position of each listed sprite, in list order; a plain name stands for its whole run
// of frames. Reading goes on after a bad element so that the others are reported too, which means
// that indices may be partly filled when the result is false.
bool PictureReader::resolveSprites(const toml::node& node, std::vector<std::int32_t>& indices) {
    const toml::array* list = node.as_array();
    if (list == nullptr) {
        context.diag.error(context.placeOf(node), "sprites must be a list of sprite names or positions");
        return false;
    }
    bool ok = true;
    for (const toml::node& element : *list) {
        if (const auto* i = element.as_integer()) {
            // A number is taken as a position directly; it is not looked up in spriteNames or
            // compared with the number of sprites here.
            indices.push_back(TomlTable::int32Of(*i, context.diag, context.placeOf(*i), "sprites"));
        } else if (const auto* s = element.as_string()) {
            std::string name = s->get();
            const std::size_t hash = name.rfind('#');
            auto it = spriteNames.find(name);
            if (it != spriteNames.end()) {
                // As with textures, the full name comes before the reading as "name#k".
                indices.insert(indices.end(), it->second.begin(), it->second.end());
            } else if (hash != std::string::npos &&
                       (it = spriteNames.find(name.substr(0, hash))) != spriteNames.end() &&
                       name.size() - hash - 1 < 4 && name.size() > hash + 1 &&
                       name.find_first_not_of("0123456789", hash + 1) == std::string::npos &&
                       std::size_t(std::stoi(name.substr(hash + 1))) < it->second.size()) {
                // The conditions above have already established one to three digits and a number
                // below the frame count. Their order matters, because stoi must not see text that
                // is empty, too long or not numeric.
                indices.push_back(it->second[std::size_t(std::stoi(name.substr(hash + 1)))]);
            } else {
                context.diag.error(context.placeOf(element), "no sprite named '" + name + "'");
                ok = false;
            }
        } else {
            context.diag.error(context.placeOf(element), "a sprite is named by its name or its position");
            ok = false;
        }
    }
    return ok;
}

void PictureReader::readFont(TomlTable& top) {
    FontRasteriser::Options options;
    const toml::table* table = top.table("font");
    context.places.font = table != nullptr ? context.placeOf(*table) : SourcePlace{context.file, 0, 0};
    if (table != nullptr) {
        TomlTable t(*table, "the font", context.file, context.diag);
        if (const std::optional<std::string> texture = t.text("texture")) {
            TextureRecord font;
            // Decoded into a local record first, so a failed read leaves context.level.font as it
            // was. Either way the function returns below without rasterising, and the keys for a
            // rasterised font are not read.
            if (files.textureFromFile(*texture, colorKeyOf(t), t.placeOf("texture"), PictureFiles::FontLimits,
                                      font)) {
                context.level.font = std::move(font);
            }
            t.finish();
            return;
        }
        options.fontPath = context.resolvePath(t.text("file").value_or(options.fontPath));
        options.pixelSize = std::int32_t(t.integer("size", 0, 64).value_or(0));
        // Colours pass through the same parameter class as those of the generators, so a word or a
        // list of numbers is interpreted by the same code.
        GeneratorParams colours;
        for (const char* key : {"color", "outline_color"}) {
            if (const toml::node* node = t.node(key)) {
                if (const auto* s = node->as_string()) {
                    colours.setText(key, s->get(), context.placeOf(*node));
                } else if (const toml::array* list = node->as_array()) {
                    std::vector<double> numbers;
                    for (const toml::node& element : *list) {
                        double v = -1.0;
                        TomlTable::realOf(element, v);
                        numbers.push_back(v);
                    }
                    colours.setNumbers(key, numbers, context.placeOf(*node));
                }
            }
        }
        options.colour = colours.colour("color", options.colour);
        options.outline = colours.colour("outline_color", options.outline);
        options.drawOutline = t.flag("outline").value_or(true);
        // Read after both colour calls, so that problems found while interpreting either value are
        // included.
        for (const Diagnostic& problem : colours.problems()) {
            context.diag.error(problem.place, problem.message);
        }
        t.finish();
    }
    std::string error;
    if (!FontRasteriser::rasterise(options, context.level.font, &error)) {
        context.diag.error(context.places.font, error);
    }
}

} // namespace quarnel::mapc
