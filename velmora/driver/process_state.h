#pragma once
// The process-wide records of a run, returned to their state at process start, so that
// several runs can follow one another in one process (the tests and the benchmark do).
namespace velmora {

// Closes the stimulus record and forgets the run paths, the command-line options and the
// stimulus; releases every grid of the field storage and empties the fast step's plan,
// its switches and thread choice back to their defaults; clears the configuration, the
// scene, the layer grading and the storage tally. The console redirection and the
// process-end handler belong to whoever installed them and stay as they are.
void resetProcessState();

}  // namespace velmora
