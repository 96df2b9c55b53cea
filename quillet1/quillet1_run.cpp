#include "quillet1/quillet1_run.h"

#include "quillet1/field_update.h"
#include "quillet1/quillet1_state.h"
#include "quillet1/reports.h"
#include "quillet1/run_signals.h"
#include "quillet1/setup.h"
#include "quillet1/viz_output.h"

namespace quillet1 {

namespace {

void printIterationStart(const Quillet1State& state, std::FILE* console) {
    std::fprintf(console, "#%d %lgsec", state.iteration, state.currentSimulatedTime);
}

// Each iteration prints its number and time, writes a frame if it is due (before
// the iteration's stimulus, so frame 0 shows the untouched all-zero field), then
// applies the stimulus and advances the fields by one step.
// A signal caught while the program holds its handlers ends the run between two
// iterations, with the index closed after its last whole line.
void stopIfSignalled(Quillet1State& state, const RunEnvironment& environment) {
    const int signal = pendingSignal();
    if (signal == 0) return;
    std::fflush(environment.console);
    std::fprintf(environment.errors,
                 "\n%s at iteration %d: Quillet1c.viz and the frames written end whole. The run stops here.\n",
                 signalName(signal), state.iteration);
    closeVizFile(state, environment);
    throw RunAborted{128 + signal};
}

void runTimeLoop(Quillet1State& state, const RunEnvironment& environment) {
    for (int iteration = 0; iteration < TIMESTEP_COUNT; ++iteration) {
        beginIteration(state, iteration);
        printIterationStart(state, environment.console);
        if (iteration % PLOT_MODULUS == 0) writeEzFrame(state, environment);
        advanceFields(state);
        std::fprintf(environment.console, "\n");
        stopIfSignalled(state, environment);
    }
}

void runDemonstration(Quillet1State& state, const RunEnvironment& environment) {
    setUpWaveguide(state, environment);
    printOpeningReport(state, environment.console);
    openVizFile(state, environment);
    runTimeLoop(state, environment);
    // The final frame shows the field after the last step; no stimulus follows it.
    beginIteration(state, TIMESTEP_COUNT);
    printIterationStart(state, environment.console);
    writeEzFrame(state, environment);
    closeVizFile(state, environment);
    printClosingReport(state, environment.console);
}

}  // namespace

int runQuillet1(const RunEnvironment& environment) {
    int exitStatus = EXIT_COMPLETED;
    try {
        Quillet1State state;
        runDemonstration(state, environment);
    } catch (const RunAborted& aborted) {
        exitStatus = aborted.exitStatus;
    }
    std::fflush(environment.console);
    std::fflush(environment.errors);
    return exitStatus;
}

}  // namespace quillet1
