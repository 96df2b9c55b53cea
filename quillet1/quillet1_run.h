#pragma once
// The whole run of the waveguide demonstration: set-up, opening report, the time
// loop with a volume frame at every PLOT_MODULUS-th iteration, the final frame and
// the closing report.
#include "quillet1/run_environment.h"

namespace quillet1 {

// Runs the demonstration in `environment`; returns the exit status of the program
// (0 for a completed run, 1 when memory ran out, 2 when an output file would not open).
int runQuillet1(const RunEnvironment& environment);

}  // namespace quillet1
