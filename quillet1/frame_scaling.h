#pragma once
// Scaling of one ez frame to bytes. Every frame is scaled on its own: the larger of
// the magnitudes of its extremes maps to 127 around the zero level 127, so zero
// field is always byte 127, the most negative value byte 0 and the most positive
// byte 254.
#include "quillet1/quillet1_state.h"

namespace quillet1 {

struct FrameExtremes {
    double min = LARGEST_FLOAT;
    double max = -LARGEST_FLOAT;
};

// Smallest and largest value of the whole ez array.
FrameExtremes findEzExtremes(const Quillet1State& state);

// The larger of |min| and |max|; 2^-52 when that is zero, so that an all-zero frame
// still has a finite scaling value.
double frameNorm(const FrameExtremes& extremes);

// `value` truncated toward zero to an int. Values beyond the range of int saturate
// and NaN gives 0, so that no field value can make the conversion undefined.
int truncateTowardZero(double value);

// The scaled level of a field value: scalingValue * value + 127, truncated.
int scaledLevel(double value, double scalingValue);

}  // namespace quillet1
