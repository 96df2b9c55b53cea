#include "velmora/driver/time_loop.h"

#include <ctime>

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

void runTimeLoop(const RunPaths& paths, std::FILE* stimulusFile, long long startTime) {
    ProgressCadence cadence{commandLineOptions.progressInterval};
    const bool everyStep = cadence.intervalSeconds <= 0.0;
    for (int step = 0; step < config.stepCount; ++step) {
        setRunStep(step);
        stopIfSignalled(nullptr);
        const float simTime = stepTime(step);
        if (everyStep || progressLineDue(cadence, std::chrono::steady_clock::now())) {
            const long long elapsed = static_cast<long long>(std::time(nullptr)) - startTime;
            printProgressLine(outputStream(), step, config.stepCount, simTime, elapsed);
        }
        if (step % config.receiverDivider == 0) {
            // Nothing has written the field since the last step (step > 0).
            stopIfNotFinite(step, step > 0);
            appendReceiverRecord(paths.outputPath, simTime);
            stopIfSignalled(paths.outputPath.c_str());
        }
        if (step % config.snapshotDivider == 0) {
            writeSnapshot(paths.runDirectory, step);
            stopIfSignalled(snapshotPath(paths.runDirectory, step).c_str());
        }
        if (volumeOutput.every > 0 && step % volumeOutput.every == 0)
            writeVolumeSnapshot(paths.runDirectory, step, simTime);
        injectStimulus(simTime);
        stopIfStimulusNotFinite(step);
        if (writesRunFiles()) appendStimulusLine(stimulusFile, paths.stimulusPath, simTime, stimulus.stimulusValue);
        stopIfSignalled(paths.stimulusPath.c_str());
        advanceFieldsOneStep();
    }
    setRunStep(config.stepCount);
    stopIfSignalled(nullptr);
    if (config.stepCount > 0) stopIfNotFinite(config.stepCount, true);
}

}  // namespace velmora
