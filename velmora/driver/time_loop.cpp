#include "velmora/driver/time_loop.h"

#include <cmath>
#include <ctime>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/config/single_precision.h"
#include "velmora/driver/command_line.h"
#include "velmora/driver/progress.h"
#include "velmora/driver/stimulus.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_group.h"
#include "velmora/driver/storage/run_signals.h"
#include "velmora/driver/unstable_run.h"
#include "velmora/output/receiver_trace.h"
#include "velmora/output/snapshot_file.h"
#include "velmora/output/stimulus_record.h"
#include "velmora/output/volume_snapshot.h"
#include "velmora/solver/solver_operations.h"

namespace velmora {

float stepTime(int step) { return roundToSingle(static_cast<double>(step) * static_cast<double>(config.dt)); }

namespace {

// The most steps advanced in one call: a signal waits at most this many steps for the
// check that ends the run.
constexpr int mostStepsTogether = 64;

bool recordDue(int step) { return step % config.receiverDivider == 0; }
bool snapshotDue(int step) { return step % config.snapshotDivider == 0; }
bool volumeDue(int step) { return volumeOutput.every > 0 && step % volumeOutput.every == 0; }

// The stimulus values of the steps advanced together, by the step's place in the call.
std::vector<float> valuesOfRun;

// Drives the transmitter cells of a chunk's planes before step `k` of the call.
void imposeStimulusOfRun(int k, int firstPlane, int endPlane) {
    imposeStimulus(valuesOfRun[static_cast<std::size_t>(k)], firstPlane, endPlane);
}

// Steps that read nothing of the field (no record, snapshot or volume file) and whose
// stimulus is finite need nothing between their field updates but the stimulus: the
// steps after `step` up to the next one that does more, at most mostStepsTogether in
// all, are advanced with it in one call, and their progress and stimulus lines follow
// the call. Every value and every file is the same as step by step; a progress line
// tells the time at which it is printed, as always. Returns how many steps the call
// takes, `step` included, and sets valuesOfRun.
int stepsTogether(int step) {
    valuesOfRun.assign(1, stimulus.stimulusValue);
    for (int k = step + 1; k < config.stepCount && k - step < mostStepsTogether; ++k) {
        if (recordDue(k) || snapshotDue(k) || volumeDue(k)) break;
        const float value = stimulusValueAt(stepTime(k));
        if (!std::isfinite(value)) break;
        valuesOfRun.push_back(value);
    }
    return static_cast<int>(valuesOfRun.size());
}

}  // namespace

void runTimeLoop(const RunPaths& paths, std::FILE* stimulusFile, long long startTime) {
    ProgressCadence cadence{commandLineOptions.progressInterval};
    const bool everyStep = cadence.intervalSeconds <= 0.0;
    // What every step does before its field update, its stimulus aside.
    auto beginStep = [&](int step, float simTime) {
        setRunStep(step);
        stopIfSignalled(nullptr);
        if (everyStep || progressLineDue(cadence, std::chrono::steady_clock::now())) {
            const long long elapsed = static_cast<long long>(std::time(nullptr)) - startTime;
            printProgressLine(outputStream(), step, config.stepCount, simTime, elapsed);
        }
    };
    auto stimulusLine = [&](float simTime) {
        if (writesRunFiles()) appendStimulusLine(stimulusFile, paths.stimulusPath, simTime, stimulus.stimulusValue);
        stopIfSignalled(paths.stimulusPath.c_str());
    };
    for (int step = 0; step < config.stepCount;) {
        const float simTime = stepTime(step);
        beginStep(step, simTime);
        if (recordDue(step)) {
            // Nothing has written the field since the last step (step > 0).
            stopIfNotFinite(step, step > 0);
            appendReceiverRecord(paths.outputPath, simTime);
            stopIfSignalled(paths.outputPath.c_str());
        }
        if (snapshotDue(step)) {
            writeSnapshot(paths.runDirectory, step);
            stopIfSignalled(snapshotPath(paths.runDirectory, step).c_str());
        }
        if (volumeDue(step)) writeVolumeSnapshot(paths.runDirectory, step, simTime);
        injectStimulus(simTime);
        stopIfStimulusNotFinite(step);
        stimulusLine(simTime);
        const int count = stepsTogether(step);
        if (count == 1) advanceFieldsOneStep();
        else advanceFieldsSteps(count, imposeStimulusOfRun);
        for (int k = 1; k < count; ++k) {
            const float time = stepTime(step + k);
            beginStep(step + k, time);
            stimulus.stimulusValue = valuesOfRun[static_cast<std::size_t>(k)];
            stimulusLine(time);
        }
        step += count;
    }
    setRunStep(config.stepCount);
    stopIfSignalled(nullptr);
    if (config.stepCount > 0) stopIfNotFinite(config.stepCount, true);
}

}  // namespace velmora
