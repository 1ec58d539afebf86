#include "lighting/Texture.h"

#include "base/Logging.h"
#include "io/DataInputStream.h"
#include "io/GuardedReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace quarnel {

namespace {

constexpr GuardedReader reader("Texture::load");

std::string sizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Revisions handed out so far; textures are made and shifted on the rendering thread only.
std::uint64_t revisionsMade = 0;

} // namespace

Texture::Texture() : revision(++revisionsMade) {
    shiftTrigger.start(shiftPeriodMs);
}

void Texture::load(DataInputStream& in) {
    revision = ++revisionsMade;
    if (reader.failsAtEnd(in)) { // the same line and the same empty record as a failed read
        return;
    }
    reader.run([&] {
        const int fileWidth = in.readInt();
        const int fileHeight = in.readInt();
        std::int64_t declared = 0; // texel bytes the record claims
        int rows = 0;              // rows that are actually kept
        if (fileWidth <= 0 || fileHeight <= 0) {
            reader.problem(in, "texture size " + sizeText(fileWidth, fileHeight) +
                                   " is not positive; the texture gets no texels");
        } else {
            declared = static_cast<std::int64_t>(fileWidth) * fileHeight;
            rows = fileHeight;
            // The colour key and the palette planes come before the texels.
            const std::int64_t room = std::max<std::int64_t>(0, in.remaining() - 4 - paletteBytes);
            if (declared > maxPixelBytes || declared > room) {
                rows = static_cast<int>(std::min<std::int64_t>(room, maxPixelBytes) / fileWidth);
                const std::string kept = "; keeping the " + std::to_string(rows) + " whole rows present";
                const std::string size = "texture size " + sizeText(fileWidth, fileHeight);
                if (declared > maxPixelBytes) {
                    reader.problem(in, size + " overflows the pixel count" + kept);
                } else {
                    reader.shortfall(in, size + " needs " + std::to_string(declared) +
                                             " texel bytes but only " + std::to_string(room) + " remain" +
                                             kept);
                }
            }
        }
        create(rows > 0 ? fileWidth : 0, Indexed8, rows);
        setColorKey(in.readInt());

        // The file holds the red, then green, then blue plane; entries are stored blue, green, red.
        std::array<std::uint8_t, paletteBytes> planes;
        in.read(planes.data(), planes.size());
        for (int i = 0; i < 256; ++i) {
            palette[3 * i] = planes[512 + i];
            palette[3 * i + 1] = planes[256 + i];
            palette[3 * i + 2] = planes[i];
        }

        if (!pixels.empty()) {
            in.read(pixels.data(), pixels.size());
        }
        // Texels that did not fit are consumed like the rest of the record, so a truncated file
        // fails here with the stream's own failure, after every texel present has been read.
        std::int64_t left = declared - static_cast<std::int64_t>(pixels.size());
        std::array<std::uint8_t, 4096> scratch;
        while (left > 0) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(left, scratch.size()));
            in.read(scratch.data(), count);
            left -= static_cast<std::int64_t>(count);
        }
    });
}

void Texture::shift(int mode) {
    if (!isDrawable()) {
        return;
    }
    if (!shiftTrigger.check()) {
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width);
    std::uint8_t* texels = pixels.data();
    revision = ++revisionsMade;
    switch (mode) {
    case ShiftLeft:
        for (int row = 0; row < height; ++row) {
            std::uint8_t* line = texels + row * rowBytes;
            const std::uint8_t first = line[0];
            std::memmove(line, line + 1, rowBytes - 1);
            line[rowBytes - 1] = first;
        }
        break;
    case ShiftRight:
        for (int row = 0; row < height; ++row) {
            std::uint8_t* line = texels + row * rowBytes;
            const std::uint8_t last = line[rowBytes - 1];
            std::memmove(line + 1, line, rowBytes - 1);
            line[0] = last;
        }
        break;
    case ShiftUp:
    case ShiftUp + 1: {
        std::array<std::uint8_t, shiftRowBytes> saved;
        if (rowBytes > saved.size()) {
            return;
        }
        std::memcpy(saved.data(), texels, rowBytes);
        std::memmove(texels, texels + rowBytes, (height - 1) * rowBytes);
        std::memcpy(texels + (height - 1) * rowBytes, saved.data(), rowBytes);
        break;
    }
    default:
        break;
    }
}

} // namespace quarnel
