#pragma once
// Start-up of a run: initial values, the mesh and the six field arrays.
#include "quillet1/quillet1_state.h"
#include "quillet1/run_environment.h"

namespace quillet1 {

// Derives the mesh and allocates ex, ey, ez, hx, hy, hz in this order, all zero,
// counting their values in allocatedBytes. Throws RunAborted when memory runs out.
void setUpWaveguide(Quillet1State& state, const RunEnvironment& environment);

}  // namespace quillet1
