// velmora: FDTD simulation of a scene of materials, driven by transmitters and sampled
// by receivers, configured by a file in the run directory given on the command line.
// Started by an MPI launcher (mpirun -np N velmora RUNDIR) the processes share the run;
// the first one writes the console and every file.
#include <cstdio>

#include "velmora/driver/run_velmora.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_group.h"

int main(int argc, char** argv) {
    // Without its console descriptors the run cannot report anything, not even this.
    if (!velmora::openStandardDescriptors()) return -1;
    velmora::startProcessGroup(argc, argv);
    if (!velmora::writesRunFiles()) {
        std::FILE* silent = std::fopen("/dev/null", "w");
        if (silent != nullptr) velmora::redirectConsole(silent, silent);
    }
    const int exitCode = velmora::runVelmora(argc, argv);
    velmora::finishProcessGroup();
    return exitCode;
}
