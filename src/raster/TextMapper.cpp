#include "raster/TextMapper.h"

#include "io/DataInputStream.h"
#include "io/Logging.h"

#include <string>

namespace quarnel {

void TextMapper::loadFont(DataInputStream& stream) {
    // Texture::load catches and logs its own failures and keeps whatever it read.
    font.load(stream);
    if (!font.pixels.empty() && (font.width < atlasWidth || font.height < atlasHeight)) {
        Logging::instance()->problem("TextMapper::loadFont", stream.position(),
                                     "font " + std::to_string(font.width) + "x" +
                                         std::to_string(font.height) + " is smaller than the " +
                                         std::to_string(atlasWidth) + "x" + std::to_string(atlasHeight) +
                                         " glyph atlas; no text is drawn");
    }
}

bool TextMapper::hasFont() const {
    return font.width >= atlasWidth && font.height >= atlasHeight &&
           font.pixels.size() ==
               static_cast<std::size_t>(font.width) * static_cast<std::size_t>(font.height) &&
           font.palette.size() == static_cast<std::size_t>(Image::paletteBytes);
}

} // namespace quarnel
