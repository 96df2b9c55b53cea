#pragma once
// One time step of the fields: the hard source over the entrance plane, then the
// leapfrog updates of H and E on the Yee grid. The conducting walls are the
// tangential electric values that no loop touches; they stay 0.0.
#include "quillet1/quillet1_state.h"

namespace quillet1 {

// Sets iteration and currentSimulatedTime (iteration * dt, a product, so that no
// rounding accumulates over the run).
void beginIteration(Quillet1State& state, int iteration);

// stimulus = sin(omega t), written into ez over the whole entrance plane x = 0,
// the rows on the side walls included.
void applyStimulus(Quillet1State& state);

// H += -(dt/mu0) curl E, component by component.
void updateHx(Quillet1State& state);
void updateHy(Quillet1State& state);
void updateHz(Quillet1State& state);
// E += (dt/eps0) curl H, component by component.
void updateEx(Quillet1State& state);
void updateEy(Quillet1State& state);
void updateEz(Quillet1State& state);

// The stimulus, then hx, hy, hz, then ex, ey, ez.
void advanceFields(Quillet1State& state);

}  // namespace quillet1
