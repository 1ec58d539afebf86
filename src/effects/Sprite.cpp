#include "effects/Sprite.h"

#include "base/Logging.h"
#include "io/DataInputStream.h"
#include "io/GuardedReader.h"

#include <cstdint>
#include <string>

namespace quarnel {

namespace {

constexpr int bytesPerSpritePixel = 4;
constexpr GuardedReader reader("Sprite::load");

// Consumes what is left of the stream and then fails as a short read would, so that a record
// whose pixels cannot be there ends the way a truncated one does.
void skipToEndAndFail(DataInputStream& stream) {
    std::uint8_t scratch[256];
    while (stream.remaining() > 0) {
        std::int64_t chunk = stream.remaining() < 256 ? stream.remaining() : 256;
        stream.read(scratch, static_cast<std::size_t>(chunk));
    }
    stream.read(scratch, 1);
}

} // namespace

void Sprite::load(DataInputStream& stream) {
    if (reader.failsAtEnd(stream)) { // the same line and the same empty record as a failed read
        return;
    }
    reader.run([&] {
        const std::int32_t w = stream.readInt();
        const std::int32_t h = stream.readInt();
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        if (w <= 0 || h <= 0) {
            reader.problem(stream, "sprite size " + size + " is not positive; the sprite has no pixels");
            return;
        }
        // w x h is exact in 64 bits; times the pixel size it could overflow them, so the count is checked
        // first.
        const std::int64_t pixelCount = static_cast<std::int64_t>(w) * h;
        if (pixelCount > maxPixelBytes / bytesPerSpritePixel) {
            reader.problem(stream, "sprite size " + size + " overflows the pixel storage");
            skipToEndAndFail(stream);
        }
        const std::int64_t bytes = pixelCount * bytesPerSpritePixel;
        if (bytes > stream.remaining()) {
            reader.shortfall(stream, "sprite size " + size + " needs " + std::to_string(bytes) +
                                         " pixel bytes, only " + std::to_string(stream.remaining()) +
                                         " left");
            skipToEndAndFail(stream);
        }
        create(w, Argb32, h);
        stream.read(pixels.data(), pixels.size());
    });
}

bool Sprite::hasPixels() const {
    return format == Argb32 && width > 0 && height > 0 &&
           pixels.size() ==
               static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bytesPerSpritePixel;
}

} // namespace quarnel
