#pragma once
// The entry of velmora: the command line, the run files in the run directory, and the
// order of a run.
#include <string>

#include "velmora/driver/run_paths.h"

namespace velmora {

// Without a run directory: the missing-argument message and exit code -1. Without a
// configuration name: the default-name message and sim.cfg.
RunPaths takeCommandLine(int argc, char** argv);

// Creates (truncating) the stimulus record; on failure its message and exit code -1.
void createStimulusFile(const std::string& stimulusPath);

// The run in its fixed order; returns the process's exit code for a finished run.
int runVelmora(int argc, char** argv);

}  // namespace velmora
