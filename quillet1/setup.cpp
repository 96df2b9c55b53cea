/*
 * Prepares a state for the time loop by resetting its counters, deriving the mesh and allocating
 * the fields from it.
 */
#include "quillet1/setup.h"

#include "quillet1/mesh.h"

namespace quillet1 {

void setUpWaveguide(Quillet1State& state, const RunEnvironment& environment) {
    state.allocatedBytes = 0;
    state.currentSimulatedTime = 0.0;
    state.totalSimulatedTime = 0.0;
    // Reversed bounds let the first frame replace both.
    state.simulationMin = LARGEST_FLOAT;
    state.simulationMax = -LARGEST_FLOAT;
    deriveMesh(state);

    const int nx = state.nx, ny = state.ny, nz = state.nz;
    int& bytes = state.allocatedBytes;
    state.ex.allocate("ex", nx, ny + 1, nz + 1, bytes, environment);
    state.ey.allocate("ey", nx + 1, ny, nz + 1, bytes, environment);
    state.ez.allocate("ez", nx + 1, ny + 1, nz, bytes, environment);
    // Four cells along x have five planes, three of them between the walls, hence nx - 1.
    state.hx.allocate("hx", nx - 1, ny, nz, bytes, environment);
    state.hy.allocate("hy", nx, ny - 1, nz, bytes, environment);
    state.hz.allocate("hz", nx, ny, nz - 1, bytes, environment);
}

}  // namespace quillet1
