#pragma once
// The entry of velmora: the command line, the run files in the run directory, and the
// order of a run.
#include <cstdio>
#include <string>

namespace velmora {

// Paths of a run, all joined to the run directory with "/" and used unchanged (a
// trailing separator of the directory gives two in a row).
struct RunPaths {
    std::string runDirectory;  // first argument
    std::string configPath;    // runDirectory/<second argument, or sim.cfg>
    std::string stimulusPath;  // runDirectory/stimulus.out
    std::string outputPath;    // runDirectory/output.dat
};

inline RunPaths runPaths;

// The stimulus record: created before the memory check, open for the whole run and
// written and flushed by the time loop every step.
inline std::FILE* stimulusFile = nullptr;

// Without a run directory: the missing-argument message and exit code -1. Without a
// configuration name: the default-name message and sim.cfg.
RunPaths takeCommandLine(int argc, char** argv);

// Creates (truncating) the stimulus record; on failure its message and exit code -1.
void createStimulusFile(const std::string& stimulusPath);

// The run in its fixed order; returns the process's exit code for a finished run.
int runVelmora(int argc, char** argv);

// Closes the stimulus record and forgets the paths (for runs within one process).
void resetRunFiles();

}  // namespace velmora
