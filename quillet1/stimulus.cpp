/*
 * Sets the clock of an iteration and carries out one time step; beginIteration must come first,
 * because the stimulus is computed from the time it stores.
 */
#include <cmath>

#include "quillet1/field_update.h"

namespace quillet1 {

void beginIteration(Quillet1State& state, int iteration) {
    state.iteration = iteration;
    // Multiplying avoids the rounding error that repeated addition of dt would gather.
    state.currentSimulatedTime = iteration * state.dt;
}

void applyStimulus(Quillet1State& state) {
    state.stimulus = std::sin(state.omega * state.currentSimulatedTime);
    for (int j = 0; j <= state.ny; ++j) {
        double* row = state.ez[0][j];
        for (int k = 0; k < state.nz; ++k) row[k] = state.stimulus;
    }
}

void advanceFields(Quillet1State& state) {
    // The driven plane i = 0 is overwritten before the magnetic updates, which precede the
    // electric ones as in the leapfrog scheme.
    applyStimulus(state);
    updateHx(state);
    updateHy(state);
    updateHz(state);
    updateEx(state);
    updateEy(state);
    updateEz(state);
}

}  // namespace quillet1
