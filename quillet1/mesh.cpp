/*
 * Derives the mesh in dependency order: the wavelength bounds the cells across the guide, their
 * edges give the one along it, and the time step and coefficients follow from all three.
 */
#include "quillet1/mesh.h"

#include <cmath>

namespace quillet1 {

int cellsAcross(double extentMeters, double lambda, double& cellEdge) {
    int cells = 3;
    cellEdge = extentMeters / cells;
    // An edge equal to the limit is still refused: with extent 1, lambda 1 and a fraction of 0.25,
    // 4 cells give exactly 0.25, so the result is 5.
    while (cellEdge >= CELL_LIMIT_FRACTION * lambda) {
        ++cells;
        cellEdge = extentMeters / cells;
    }
    return cells;
}

void deriveMesh(Quillet1State& state) {
    state.lambda = SPEED_OF_LIGHT / STIMULUS_FREQUENCY;
    state.omega = 2.0 * PI * STIMULUS_FREQUENCY;

    state.ny = cellsAcross(WAVEGUIDE_Y_METERS, state.lambda, state.dy);
    state.nz = cellsAcross(WAVEGUIDE_Z_METERS, state.lambda, state.dz);
    // Cubic-ish cells: the edge along the guide is the finer of the two across it.
    state.dx = state.dy < state.dz ? state.dy : state.dz;
    // The cast drops the fraction, so nx * dx can fall short of the nominal length by less than
    // one cell: 20.7 cells become 20.
    state.nx = static_cast<int>(WAVEGUIDE_X_WAVELENGTHS * state.lambda / state.dx);

    // The three-dimensional Courant limit, used as it is (no safety factor).
    state.dt = 1.0 / (SPEED_OF_LIGHT * std::sqrt(1.0 / (state.dx * state.dx) + 1.0 / (state.dy * state.dy) +
                                                 1.0 / (state.dz * state.dz)));
    state.totalSimulatedTime = TIMESTEP_COUNT * state.dt;

    state.dtmudx = state.dt / (FREE_SPACE_PERMEABILITY * state.dx);
    state.dtepsdx = state.dt / (FREE_SPACE_PERMITTIVITY * state.dx);
    state.dtmudy = state.dt / (FREE_SPACE_PERMEABILITY * state.dy);
    state.dtepsdy = state.dt / (FREE_SPACE_PERMITTIVITY * state.dy);
    state.dtmudz = state.dt / (FREE_SPACE_PERMEABILITY * state.dz);
    state.dtepsdz = state.dt / (FREE_SPACE_PERMITTIVITY * state.dz);
}

}  // namespace quillet1
