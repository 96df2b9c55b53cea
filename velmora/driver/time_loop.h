#pragma once
// The time-stepping loop. Each step n = 0 .. stepCount-1, with simTime = n*dt:
//   progress line; receiver record when n % receiverDivider == 0; snapshot when
//   n % snapshotDivider == 0; the stimulus into the transmitter cells; the stimulus
//   line; the thirteen solver operations.
// The records of step n therefore show the fields after n complete steps. The steps
// between two that write a snapshot or volume file (at most 64, about a quarter of a
// second) advance in one call, the receivers probed and the stimulus imposed between
// them, their checks, records, progress and stimulus lines after it: the same files.
#include <cstdio>

#include "velmora/driver/run_paths.h"

namespace velmora {

// simTime of a step: step*dt rounded to single precision.
float stepTime(int step);

// Runs all steps; the wall clock for the remaining-time estimate starts at startTime.
void runTimeLoop(const RunPaths& paths, std::FILE* stimulusFile, long long startTime);

}  // namespace velmora
