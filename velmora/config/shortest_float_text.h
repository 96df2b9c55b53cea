#pragma once
// The text of a single-precision value as the written files give it (the configuration
// text of a scene, the Spacing of the geometry files): the shortest decimal form that
// reads back to the same float, in fixed or exponent notation, whichever is shorter
// (fixed on a tie), with at least two exponent digits: 0.1, 3e-05, 1e+10, 123456792.
#include <charconv>
#include <string>

namespace velmora {

inline std::string shortestFloatText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace velmora
