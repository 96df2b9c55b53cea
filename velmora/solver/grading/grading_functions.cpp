/*
 * Evaluates the depth curves of an absorbing layer in double, leaving any rounding to float to the
 * caller.
 */
#include "velmora/solver/grading/grading_functions.h"

#include <cmath>
#include <numbers>

namespace velmora {

double conductivityProfile(float x, float d, float c) {
    const double sine =
        std::sin(static_cast<double>(x) * std::numbers::pi / (static_cast<double>(d) + static_cast<double>(d)));
    return sine * sine * static_cast<double>(c);
}

double stretchingProfile(float x, float d, float c, int m) {
    const double ratio = static_cast<double>(x) / static_cast<double>(d);
    // With m = 0 the power is 1 even at x = 0, so the result is c + 1.
    return std::pow(ratio, static_cast<double>(m)) * static_cast<double>(c) + 1.0;
}

}  // namespace velmora
