#pragma once
// velmora's command line: options first, then RUNDIR and the optional CONFIGNAME.
//
//   velmora [OPTIONS] RUNDIR [CONFIGNAME]
//
// An argument is an option when it begins with "-" and comes before the run directory;
// "--" ends the options, so a run directory whose name begins with "-" is given as
// "-- -name" or "./-name". Every option is an entry of one table (command_line.cpp),
// which also prints the help text; an option that is not in the table is refused with
// its name and the usage line. Without options the positional arguments are exactly
// those of the plain program.
#include <optional>
#include <string>
#include <vector>

#include "velmora/config/layer_grading.h"

namespace velmora {

// What the options asked for. The one record is `commandLineOptions`, filled once by
// takeOptions before the configuration is read and only read afterwards.
struct CommandLineOptions {
    bool showHelp = false;                     // --help, -h: the help text on the output stream, exit 0
    bool showVersion = false;                  // --version: the version line on the output stream, exit 0
    bool printStatistics = false;              // --stats: a last line with wall time, steps and Mcells/s
    double progressInterval = 0.0;             // --progress=SECONDS: least seconds between two progress
                                               // lines; 0 writes the line at every step
    std::optional<LayerGrading> layerGrading;  // --layer-grading=cell|staggered
    bool checkOnly = false;  // --check: read, summarise, check the geometry, write its VTK files, no steps
    bool writeCfg = false;   // --write-cfg: write the configuration file of the run directory's scene
    // --volume=EVERY:FIELDS sets volumeOutput (velmora/output/volume_snapshot.h).
    // --x-cuts=I1,I2,...: the first x-plane (padded box coordinates) of the processes
    // after the first in a distributed run; empty for the cuts of equal work.
    std::vector<int> xCuts;
    bool plainStep = false;  // --plain-step: the plain updates instead of the fast step
};

inline CommandLineOptions commandLineOptions;

// The usage line, ended by a newline.
const char* usageLine();

// The positional arguments (argv[0] first) that remain once the options are taken.
struct PositionalArguments {
    std::vector<char*> argv;  // program name, RUNDIR, CONFIGNAME, ..., nullptr
    int argc() const { return static_cast<int>(argv.size()) - 1; }
};

// Takes the leading options into commandLineOptions and returns what follows them. An
// unknown option or a bad option value prints its message and the usage line on the
// error stream and ends with -1; --help and --version print and end with 0.
PositionalArguments takeOptions(int argc, char** argv);

// Returns commandLineOptions, and the volume snapshots that --volume sets, to their state
// at start.
void resetCommandLineOptions();

}  // namespace velmora
