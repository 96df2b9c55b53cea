// Coverage-guided fuzzing of whole runs on tiny grids (libFuzzer, with AddressSanitizer
// and UndefinedBehaviorSanitizer).
//
// Each input is written as sim.cfg (maxMemory capped, fuzz_input.h) and first read by
// readConfiguration alone, to learn whether it is accepted and how large its run is. An
// accepted file whose padded box, plus what a step costs beside its cells (its stimulus
// line and records, stepCost cell updates), times its step count stays within workBudget
// cell updates is then run by runVelmora, exactly as the program runs it: lock, summary,
// stimulus record, memory limit, storage, layer set-up, trace header, every step with
// its records, snapshots and stimulus lines. Inputs beyond the budget are left out of
// the corpus. The process end throws ProcessEnded; the process-wide state is reset after
// every input. The console goes to /dev/null.
//
// Beyond crashes, hangs, leaks and sanitizer reports, a run must end with one of its
// exit codes (0, -1 for a stop such as a non-finite field, 1), and a finished run must
// leave a trace with its header and one record per sampled step and a stimulus line per
// step, all whole lines of finite numbers; a broken promise aborts.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/reliability/fuzz/fuzz_input.h"
#include "velmora/config/configuration.h"
#include "velmora/config/configuration_reader.h"
#include "velmora/driver/process_state.h"
#include "velmora/driver/run_velmora.h"
#include "velmora/driver/storage/process_end.h"

namespace {

using namespace velmora;
using namespace velmora::fuzzing;

constexpr double workBudget = 2e5;  // cell updates of one run: a few milliseconds
// A step's own work beside its cells, in cell updates, so that a box of no cells cannot
// take millions of steps within the budget.
constexpr double stepCost = 100.0;

// How many inputs reached a whole run, and how those ended; printed when the fuzzer ends.
struct Tally {
    long long inputs = 0, accepted = 0, finished = 0, stopped = 0;
} tally;

void printTally() {
    std::fprintf(stderr,
                 "whole-run fuzzer: %lld inputs, %lld accepted and within the budget, %lld runs finished, %lld stopped "
                 "with their message\n",
                 tally.inputs, tally.accepted, tally.finished, tally.stopped);
}

struct RunFigures {
    int steps = 0;
    int receiverDivider = 1;
    std::size_t receivers = 0;
};

// Every file of the run directory but the configuration goes before the next input.
void clearRunFiles() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fuzzRunDirectory(), error))
        if (entry.path().filename() != "sim.cfg") std::filesystem::remove(entry.path(), error);
}

std::string fileText(const std::string& name) {
    std::ifstream in(fuzzRunDirectory() + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number of whole lines; aborts on a torn last line or a number that is not finite.
std::size_t wholeFiniteLines(const std::string& text) {
    require(text.empty() || text.back() == '\n', "files end with a whole line");
    require(text.find("nan") == std::string::npos && text.find("inf") == std::string::npos,
            "a finished run writes finite numbers only");
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

void checkFinishedRun(const RunFigures& run) {
    const std::size_t records = (static_cast<std::size_t>(run.steps) + run.receiverDivider - 1) / run.receiverDivider;
    require(wholeFiniteLines(fileText("output.dat")) == 1 + run.receivers + records,
            "the trace holds its header and one record per sampled step");
    require(wholeFiniteLines(fileText("stimulus.out")) == static_cast<std::size_t>(run.steps),
            "the stimulus record holds one line per step");
}

// Reads the file alone; whether it is accepted, with the figures of its run.
bool readAlone(RunFigures& run, double& work) {
    try {
        readConfiguration(fuzzRunDirectory(), fuzzConfigPath());
    } catch (const ProcessEnded&) {
        return false;
    }
    const double side = 2.0 * config.pmlLayers;
    work = ((config.nx + side) * (config.ny + side) * (config.nz + side) + stepCost) * std::max(config.stepCount, 1);
    run = {config.stepCount, config.receiverDivider, scene.receiverCells.size()};
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prepareFuzzing();
    std::atexit(printTally);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ++tally.inputs;
    clearRunFiles();
    writeFuzzInput(std::string(reinterpret_cast<const char*>(data), size));
    RunFigures run;
    double work = 0.0;
    const bool accepted = readAlone(run, work);
    resetProcessState();
    if (!accepted || !(work <= workBudget)) return -1;
    ++tally.accepted;

    std::string program = "velmora", directory = fuzzRunDirectory();
    char* argv[] = {program.data(), directory.data(), nullptr};
    int exitCode = 0;
    try {
        exitCode = runVelmora(2, argv);
    } catch (const ProcessEnded& ended) {
        exitCode = ended.exitCode;
    }
    require(exitCode == 0 || exitCode == -1 || exitCode == 1, "a run ends with one of its exit codes");
    if (exitCode == 0) checkFinishedRun(run);
    ++(exitCode == 0 ? tally.finished : tally.stopped);
    resetProcessState();
    return 0;
}
