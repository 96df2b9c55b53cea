// quillet1: FDTD demonstration of a 10 GHz wave in a rectangular waveguide with a
// closed far end. Takes no arguments; writes its volume frames and their index into
// the working directory and its report onto the console.
#include "quillet1/quillet1_run.h"

int main() { return quillet1::runQuillet1(quillet1::standardEnvironment()); }
