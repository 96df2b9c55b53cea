#pragma once
// Rounding of double-precision results into the single-precision values that velmora
// stores. A plain conversion of a double beyond the float range is undefined in C++;
// here such a value becomes the signed infinity (or FLT_MAX) that IEEE rounding to
// nearest gives, and NaN stays NaN.
#include <cfloat>
#include <cmath>
#include <limits>

namespace velmora {

inline float roundToSingle(double value) {
    // Halfway between FLT_MAX and the next power of two: from here on IEEE rounds to
    // infinity.
    constexpr double overflowThreshold = 0x1.ffffffp127;
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (std::fabs(value) >= overflowThreshold) {
        constexpr float infinity = std::numeric_limits<float>::infinity();
        return value > 0 ? infinity : -infinity;
    }
    if (std::fabs(value) > FLT_MAX) return value > 0 ? FLT_MAX : -FLT_MAX;
    return static_cast<float>(value);
}

}  // namespace velmora
