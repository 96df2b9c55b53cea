/*
 * Reduces an ez frame to its extremes and a nonzero norm, and turns single field values into
 * integer levels.
 */
#include "quillet1/frame_scaling.h"

#include <climits>
#include <cmath>

namespace quillet1 {

FrameExtremes findEzExtremes(const Quillet1State& state) {
    FrameExtremes extremes;
    for (int i = 0; i <= state.nx; ++i) {
        for (int j = 0; j <= state.ny; ++j) {
            const double* row = state.ez[i][j];
            for (int k = 0; k < state.nz; ++k) {
                // NaN fails both comparisons, so it never becomes an extreme.
                if (row[k] < extremes.min) extremes.min = row[k];
                if (row[k] > extremes.max) extremes.max = row[k];
            }
        }
    }
    return extremes;
}

double frameNorm(const FrameExtremes& extremes) {
    double norm = std::fabs(extremes.min) < std::fabs(extremes.max) ? std::fabs(extremes.max) : std::fabs(extremes.min);
    if (norm == 0.0) norm = 2.220446049250313e-16;  // 2^-52, the double machine epsilon
    return norm;
}

int truncateTowardZero(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return INT_MAX;
    // The bound is one below INT_MIN because -2147483648.5 still truncates to INT_MIN.
    if (value <= -2147483649.0) return INT_MIN;
    return static_cast<int>(value);
}

// With scalingValue 63.5, a value of -1 gives 63.5 and so level 63.
int scaledLevel(double value, double scalingValue) { return truncateTowardZero(scalingValue * value + 127.0); }

}  // namespace quillet1
