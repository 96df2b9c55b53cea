// velmora: FDTD simulation of a scene of materials, driven by transmitters and sampled
// by receivers, configured by a file in the run directory given on the command line.
#include "velmora/driver/run_velmora.h"

int main(int argc, char** argv) { return velmora::runVelmora(argc, argv); }
