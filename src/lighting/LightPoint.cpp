// Construction of a point light from a record of the light section.
#include "lighting/LightPoint.h"

namespace quarnel {

LightPoint::LightPoint(const Vec& position, bool castsShadows, float constantAttenuation,
                       float linearAttenuation, float quadraticAttenuation)
    : position(position), castsShadows(castsShadows ? 1 : 0), constantAttenuation(constantAttenuation),
      linearAttenuation(linearAttenuation), quadraticAttenuation(quadraticAttenuation) {}

} // namespace quarnel
