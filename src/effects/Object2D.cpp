#include "effects/Object2D.h"

namespace quarnel {

Object2D::~Object2D() = default;

} // namespace quarnel
