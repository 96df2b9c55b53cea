#pragma once
// The files of a run in its run directory.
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

}  // namespace velmora
