/*
 * Prints the run's parameters to the console before the time loop and again after it. Both public
 * reports are assembled from the same helpers, which read the state and change nothing in it. The
 * mesh must be derived and the arrays allocated before either is called, and the closing one also
 * needs the value range gathered by the frames.
 */
#include "quillet1/reports.h"

namespace quillet1 {

namespace {

void printBanner(std::FILE* console) {
    std::fprintf(console, "Quillet1 version 1.03\n");
    std::fprintf(console, "Written by the Quillet1 developers as a demonstration of the FDTD method\n");
    std::fprintf(console, "\n");
    std::fprintf(console, "This program is free software: you may use, copy, change and pass it on,\n");
    std::fprintf(console, "with or without changes, provided this notice is kept with every copy.\n");
    std::fprintf(console, "It comes without warranty of any kind.\n");
    std::fprintf(console, "\n");
    std::fprintf(console, "\n");
}

// How to look at the output: the volume viewer with the extents of one ez frame.
void printBobHint(const Quillet1State& state, std::FILE* console) {
    // ez has samples on both end planes in x and y but only between them in z, so a mesh of 40x5x4
    // cells is viewed as 41x6x4. These extents must agree with the bytes that writeEzFrame puts
    // out.
    std::fprintf(console, "bob -cmap vorelGbry.cmap -s %dx%dx%d *.bob\n", state.nx + 1, state.ny + 1, state.nz);
    std::fprintf(console, "\n");
    std::fprintf(console, "viz Quillet1c.viz\n");
}

// The part both reports share: storage, stimulus and mesh.
void printRunParameters(const Quillet1State& state, std::FILE* console) {
    std::fprintf(console, "Dynamically allocated %d bytes\n", state.allocatedBytes);
    std::fprintf(console, "\n");
    std::fprintf(console, "PLOT_MODULUS = %d\n", PLOT_MODULUS);
    std::fprintf(console, "rectangular waveguide\n");
    // No line break here: the next call finishes this line.
    std::fprintf(console, "Stimulus = %lg Hertz ", STIMULUS_FREQUENCY);
    std::fprintf(console, "continuous plane wave\n");
    std::fprintf(console, "\n");
    std::fprintf(console, "Meshing parameters:\n");
    std::fprintf(console, "%dx%dx%d cells\n", state.nx, state.ny, state.nz);
    std::fprintf(console, "dx=%lg, dy=%lg, dz=%lg meters\n", state.dx, state.dy, state.dz);
    // Width, height, then the nominal length of the guide.
    std::fprintf(console, "%lg x %lg x %lg meter^3 simulation region\n", WAVEGUIDE_Y_METERS, WAVEGUIDE_Z_METERS,
                 WAVEGUIDE_X_WAVELENGTHS * state.lambda);
    std::fprintf(console, "\n");
}

void printExplanation(std::FILE* console) {
    std::fprintf(console, "Following is the iteration number and current\n");
    std::fprintf(console, "simulated time for each timestep/iteration of\n");
    std::fprintf(console, "the simulation.  For each timestep that 3D data is\n");
    std::fprintf(console, "output to file, the maximum and minimum data\n");
    std::fprintf(console, "values are printed here with the maximum and\n");
    std::fprintf(console, "minimum scaled values in parentheses.\n");
    // The iteration lines start without a line break of their own, so the text before them must
    // end with one.
    std::fprintf(console, "\n");
}

}  // namespace

void printOpeningReport(const Quillet1State& state, std::FILE* console) {
    for (int line = 0; line < 4; ++line) std::fprintf(console, "\n");
    printBanner(console);
    printBobHint(state, console);
    std::fprintf(console, "\n");
    std::fprintf(console, "\n");
    printRunParameters(state, console);
    // The total is TIMESTEP_COUNT * dt, known before the first step.
    std::fprintf(console, "Time simulated will be %lg seconds, %d timesteps\n", state.totalSimulatedTime,
                 TIMESTEP_COUNT);
    std::fprintf(console, "\n");
    std::fprintf(console, "3D output scaling parameters:\n");
    std::fprintf(console, "Autoscaling every timestep\n");
    std::fprintf(console, "\n");
    std::fprintf(console, "\n");
    printExplanation(console);
}

void printClosingReport(const Quillet1State& state, std::FILE* console) {
    // The final frame's console line is still open at this point, as only the time loop ends its
    // lines; the first break closes it and the second leaves one blank line.
    std::fprintf(console, "\n");
    std::fprintf(console, "\n");
    printRunParameters(state, console);
    // Reached only when all steps ran, since a RunAborted skips this report, so the planned total
    // is also the time simulated.
    std::fprintf(console, "Time simulated was %lg seconds, %d timesteps\n", state.totalSimulatedTime, TIMESTEP_COUNT);
    std::fprintf(console, "\n");
    std::fprintf(console, "3D output scaling parameters:\n");
    std::fprintf(console, "Autoscaling every timestep\n");
    std::fprintf(console, "\n");
    // Both bounds start reversed, at LARGEST_FLOAT and its negative, and are widened by the
    // frames, of which at least the final one precedes this report.
    std::fprintf(console, "Minimum output value was %lg \n", state.simulationMin);
    std::fprintf(console, "Maximum output value was %lg \n", state.simulationMax);
    std::fprintf(console, "\n");
    std::fprintf(console, "\n");
    printBobHint(state, console);
    for (int line = 0; line < 4; ++line) std::fprintf(console, "\n");
}

}  // namespace quillet1
