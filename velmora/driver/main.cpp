// velmora: FDTD simulation of a scene of materials, driven by transmitters and sampled
// by receivers, configured by a file in the run directory given on the command line.
#include "velmora/driver/run_velmora.h"
#include "velmora/driver/storage/console.h"

int main(int argc, char** argv) {
    // Without its console descriptors the run cannot report anything, not even this.
    if (!velmora::openStandardDescriptors()) return -1;
    return velmora::runVelmora(argc, argv);
}
