// Allocation of a tile's light map.
#include "lighting/LightMap.h"

namespace quarnel {

LightMap::LightMap(int width, int height) : width(width > 0 ? width : 0), height(height > 0 ? height : 0) {
    size = this->width * this->height;
    data.assign(static_cast<std::size_t>(size), 0);
}

} // namespace quarnel
