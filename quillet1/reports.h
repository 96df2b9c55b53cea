#pragma once
// The console reports that open and close a run: the banner with the viewer hints,
// the storage, the stimulus, the mesh and the simulated time, and at the end the
// range of ez over all frames.
#include <cstdio>

#include "quillet1/quillet1_state.h"

namespace quillet1 {

void printOpeningReport(const Quillet1State& state, std::FILE* console);
void printClosingReport(const Quillet1State& state, std::FILE* console);

}  // namespace quillet1
