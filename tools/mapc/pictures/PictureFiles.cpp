/*
 * Brings PNG files into the level's own picture forms. Both public loaders go through readPng,
 * which resolves the name, checks that the file can be read and decodes it within the caller's
 * limits. A texture ends as palette indices with a colour key, a sprite as four bytes per pixel.
 * Failures are reported at the place passed in and returned as false, before the output record is
 * touched.
 */
#include "mapc/pictures/PictureFiles.h"

#include "mapc/core/Spelling.h"
#include "mapc/pictures/Quantiser.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace quarnel::mapc {

PictureFiles::PictureFiles(CompileContext& compile) : context(compile) {}

TextureRecord PictureFiles::textureFrom(const IndexedPicture& picture, std::int32_t colorKey) {
    TextureRecord texture;
    texture.width = picture.width;
    texture.height = picture.height;
    texture.colorKey = colorKey;
    for (int i = 0; i < 256; ++i) {
        texture.setColor(i, picture.palette[std::size_t(3 * i)], picture.palette[std::size_t(3 * i + 1)],
                         picture.palette[std::size_t(3 * i + 2)]);
    }
    texture.pixels = picture.indices;
    return texture;
}

bool PictureFiles::readPng(const std::string& name, const SourcePlace& place, const PngFile::Limits& limits,
                           PngFile::Contents& contents) {
    const std::string path = context.resolvePath(name);
    // access() asks without opening, which would wait for ever on a FIFO; the reader refuses those.
    if (::access(path.c_str(), R_OK) != 0) {
        // Saved at once, because the path and string calls that follow may overwrite errno before
        // the message is built.
        const int reason = errno;
        // The overload with an error code keeps a failing absolute() from throwing; the path
        // serves just the message and the search for a similar name.
        std::error_code ignored;
        const std::filesystem::path full = std::filesystem::absolute(path, ignored).lexically_normal();
        std::string message = "cannot open '" + name + "' (" + full.string() + "): " + std::strerror(reason);
        const std::string near = Spelling::nearestFileName(full);
        if (!near.empty()) {
            message += "; did you mean '" + near + "'?";
        }
        context.diag.error(place, message);
        return false;
    }
    std::string error;
    if (!PngFile::read(path, contents, &error, limits)) {
        context.diag.error(place, error);
        return false;
    }
    return true;
}

bool PictureFiles::textureFromFile(const std::string& name, std::optional<std::int32_t> colorKey,
                                   const SourcePlace& place, const PngFile::Limits& limits,
                                   TextureRecord& texture) {
    PngFile::Contents contents;
    if (!readPng(name, place, limits, contents)) {
        return false;
    }
    if (contents.isIndexed) {
        // The first entry with opacity 0 becomes the key: opacities 255, 0, 0 give key 1. A partly
        // transparent entry, say 128, does not count, and with no match the key stays -1.
        std::int32_t key = -1;
        for (int i = 0; i < 256 && key < 0; ++i) {
            if (contents.indexed.alpha[std::size_t(i)] == 0) {
                key = i;
            }
        }
        texture = textureFrom(contents.indexed, colorKey.value_or(key));
        for (std::uint8_t index : contents.indexed.indices) {
            // An index equal to used is already past the defined entries, which run from 0 to used
            // - 1. One warning covers the whole picture.
            if (int(index) >= contents.indexed.used && contents.indexed.used > 0) {
                context.diag.warning(place,
                                     name + " uses palette entries it does not define; they are black");
                break;
            }
        }
    } else {
        const Quantiser::Result reduced = Quantiser::quantise(contents.picture, true);
        texture = textureFrom(reduced.picture, colorKey.value_or(reduced.colorKey));
    }
    return true;
}

bool PictureFiles::spriteFromFile(const std::string& name, const SourcePlace& place, Picture& picture) {
    PngFile::Contents contents;
    if (!readPng(name, place, SpriteLimits, contents)) {
        return false;
    }
    if (contents.isIndexed) {
        // Refers to contents.indexed, which stays intact while contents.picture is replaced and
        // filled from it.
        const IndexedPicture& in = contents.indexed;
        contents.picture = Picture(in.width, in.height);
        for (std::size_t i = 0; i < in.indices.size(); ++i) {
            const std::size_t e = in.indices[i];
            std::uint8_t* p = &contents.picture.rgba[i * 4];
            p[0] = in.palette[3 * e];
            p[1] = in.palette[3 * e + 1];
            p[2] = in.palette[3 * e + 2];
            p[3] = in.alpha[e];
        }
    }
    picture = std::move(contents.picture);
    return true;
}

} // namespace quarnel::mapc
