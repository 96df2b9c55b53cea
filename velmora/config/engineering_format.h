#pragma once
// The console number printer: a single-precision value in fixed width with an
// engineering prefix (f p n µ m, none, k M G T). It prints no unit; the caller writes
// the unit right after it.
#include <cstdio>

namespace velmora {

// The decade group of x: e = ln x truncated toward zero, then e/ln 10 - 0.5 truncated
// toward zero. Values of zero or below give 0 (printed unscaled).
int engineeringDecade(double x);

void formatEngineering(float value, std::FILE* stream);

}  // namespace velmora
