// quillet1: FDTD demonstration of a 10 GHz wave in a rectangular waveguide with a
// closed far end. Without arguments it runs and writes its volume frames and their
// index into the working directory and its report onto the console; --help and
// --version answer without running.
#include <cstdio>

#include "quillet1/command_line.h"
#include "quillet1/quillet1_run.h"
#include "quillet1/run_environment.h"
#include "quillet1/run_signals.h"

int main(int argc, char** argv) {
    // Without its console descriptors the run cannot report anything, not even this.
    if (!quillet1::openStandardDescriptors()) return -1;
    const int answered = quillet1::takeQuillet1Arguments(argc, argv, stdout, stderr);
    if (answered != quillet1::RUN_DEMONSTRATION) return answered;
    const quillet1::RunSignalHandlers signalHandlers;
    return quillet1::runQuillet1(quillet1::standardEnvironment());
}
