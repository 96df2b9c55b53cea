#pragma once
// Derivation of the mesh, the time step and the update coefficients from the
// constants of the run.
#include "quillet1/quillet1_state.h"

namespace quillet1 {

// The smallest cell count of at least 3 across `extentMeters` whose cell edge is
// strictly below CELL_LIMIT_FRACTION of `lambda`; `cellEdge` receives that edge.
int cellsAcross(double extentMeters, double lambda, double& cellEdge);

// Sets lambda, omega, nx, ny, nz, dx, dy, dz, dt, totalSimulatedTime and the six
// update coefficients of `state`.
void deriveMesh(Quillet1State& state);

}  // namespace quillet1
