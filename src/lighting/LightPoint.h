// A static point light of a zone: where it is, whether tiles of its zone shadow it, and the
// attenuation terms the light-map bake uses to fade it with distance.
#pragma once

#include "geometry/Vec.h"

#include <cstdint>

namespace quarnel {

class LightPoint {
public:
    LightPoint() = default;
    // A light with the values of one record of the lights section.
    LightPoint(const Vec& position, bool castsShadows, float constantAttenuation, float linearAttenuation,
               float quadraticAttenuation);
    virtual ~LightPoint() = default;

    // The light-map bake: 1 / ((quadratic * d + linear) * d + constant), in float and in this order.
    float attenuation(float distance) const {
        return 1.0f /
               ((quadraticAttenuation * distance + linearAttenuation) * distance + constantAttenuation);
    }

    Vec position;                      // world space
    std::uint8_t castsShadows = 0;     // 1: tiles of the zone can shadow this light's samples
    float constantAttenuation = 0.0f;  // the bake replaces the file's value with 1 / pointWeight
    float linearAttenuation = 0.0f;    // times the distance
    float quadraticAttenuation = 0.0f; // times the distance squared
};

} // namespace quarnel
