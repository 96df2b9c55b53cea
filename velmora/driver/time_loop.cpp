#include "velmora/driver/time_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>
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
#include "velmora/solver/field_probe.h"
#include "velmora/solver/solver_operations.h"

namespace velmora {

float stepTime(int step) { return roundToSingle(static_cast<double>(step) * static_cast<double>(config.dt)); }

namespace {

// The most steps advanced in one call, and about the longest time a call takes: a signal
// or a progress line waits no longer than one call for the checks between the steps.
constexpr int mostStepsTogether = 64;
constexpr double longestCall = 0.25;  // seconds

// The steps a call may take, from the time of a step in the call before (0: none yet,
// one step).
int stepsAllowed(double secondsPerStep) {
    if (secondsPerStep <= 0.0) return 1;
    return static_cast<int>(std::clamp(longestCall / secondsPerStep, 1.0, static_cast<double>(mostStepsTogether)));
}

bool recordDue(int step) { return step % config.receiverDivider == 0; }
bool snapshotDue(int step) { return step % config.snapshotDivider == 0; }
bool volumeDue(int step) { return volumeOutput.every > 0 && step % volumeOutput.every == 0; }

// The receiver values kept for the records of steps advanced together, at most this
// many (8 MB): a scene with more receivers ends its calls at record steps.
constexpr std::size_t mostKeptValues = std::size_t{1} << 20;

// The steps advanced together: the loop's step at the start of the call, the stimulus
// values of its steps and the receiver values of its record steps, by the step's place
// in the call (k * receivers + r).
struct StepsOfCall {
    int first = 0;
    std::vector<float> stimulus;
    std::vector<double> receivers;
    // The receivers' and the transmitters' indices in the order of their x, then y.
    std::vector<std::size_t> receiversInOrder, transmittersInOrder;
};
StepsOfCall call;

// The indices of `cells` in the order of their x, then y, so that a call between two
// steps finds those of its planes and rows without looking at every cell.
template <typename Cell>
std::vector<std::size_t> orderedByPlaneAndRow(const std::vector<Cell>& cells) {
    std::vector<std::size_t> order(cells.size());
    for (std::size_t r = 0; r < cells.size(); ++r) order[r] = r;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return cells[a].x != cells[b].x ? cells[a].x < cells[b].x : cells[a].y < cells[b].y;
    });
    return order;
}

// The indices in `order` of the cells of plane x with firstRow <= y < endRow.
template <typename Cell>
std::pair<const std::size_t*, const std::size_t*> cellsOfRows(const std::vector<std::size_t>& order,
                                                              const std::vector<Cell>& cells, int x, int firstRow,
                                                              int endRow) {
    auto before = [&](int row) {
        return [&, row](std::size_t index, int) {
            return cells[index].x != x ? cells[index].x < x : cells[index].y < row;
        };
    };
    const auto begin = std::lower_bound(order.begin(), order.end(), 0, before(firstRow));
    const auto end = std::lower_bound(begin, order.end(), 0, before(endRow));
    return {order.data() + (begin - order.begin()), order.data() + (end - order.begin())};
}

// Before step k of the call, for the cells of a region: the records of its receivers
// when step first + k records (the fields as step k - 1 left them, as the record of that
// step reads them), then the stimulus of its transmitters.
void betweenStepsOfCall(int k, const StepRegion& region) {
    const bool records = recordDue(call.first + k);
    const auto& receivers = scene.receiverCells;
    double* values = call.receivers.data() + static_cast<std::size_t>(k) * receivers.size();
    const float value = call.stimulus[static_cast<std::size_t>(k)];
    for (int x = region.firstPlane; x < region.endPlane; ++x) {
        if (records) {
            const auto [first, last] = cellsOfRows(call.receiversInOrder, receivers, x, region.firstRow, region.endRow);
            for (const std::size_t* r = first; r != last; ++r)
                values[*r] = probeField(receivers[*r].x, receivers[*r].y, receivers[*r].z, receivers[*r].mode);
        }
        const auto [first, last] =
            cellsOfRows(call.transmittersInOrder, scene.transmitterCells, x, region.firstRow, region.endRow);
        if (first != last) imposeStimulus(value, first, last);
    }
}

// Steps that read nothing of the field but one cell per receiver (no snapshot or volume
// file) and whose stimulus is finite need nothing between their field updates but the
// stimulus and the receivers' values: the steps after `step` up to the next one that
// does more, at most `allowed` in all, are advanced with it in one call, and
// their checks, records, progress and stimulus lines follow the call, step by step.
// Every value and every file is the same as step by step; a progress line tells the time
// at which it is printed, as always. A run of several processes (whose records gather
// values from all of them) ends its calls at record steps. Returns how many steps the
// call takes, `step` included.
int stepsTogether(int step, int allowed) {
    call.first = step;
    call.stimulus.assign(1, stimulus.stimulusValue);
    const std::size_t receivers = scene.receiverCells.size();
    const bool keepsRecords = !distributedRun() && receivers * mostStepsTogether <= mostKeptValues;
    for (int k = step + 1; k < config.stepCount && k - step < allowed; ++k) {
        if ((recordDue(k) && !keepsRecords) || snapshotDue(k) || volumeDue(k)) break;
        const float value = stimulusValueAt(stepTime(k));
        if (!std::isfinite(value)) break;
        call.stimulus.push_back(value);
    }
    if (keepsRecords) call.receivers.assign(call.stimulus.size() * receivers, 0.0);
    return static_cast<int>(call.stimulus.size());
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
    double secondsPerStep = 0.0;  // in the last call
    call.receiversInOrder = orderedByPlaneAndRow(scene.receiverCells);
    call.transmittersInOrder = orderedByPlaneAndRow(scene.transmitterCells);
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
        const int count = stepsTogether(step, stepsAllowed(secondsPerStep));
        const auto start = std::chrono::steady_clock::now();
        if (count == 1) advanceFieldsOneStep();
        else advanceFieldsSteps(count, betweenStepsOfCall);
        secondsPerStep = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / count;
        for (int k = 1; k < count; ++k) {
            const float time = stepTime(step + k);
            beginStep(step + k, time);
            if (recordDue(step + k)) {
                const double* values = call.receivers.data() + static_cast<std::size_t>(k) * scene.receiverCells.size();
                stopIfNotFinite(step + k, *electricFieldFiniteAfterStepOfRun(k), values);
                appendReceiverRecord(paths.outputPath, time, values);
                stopIfSignalled(paths.outputPath.c_str());
            }
            stimulus.stimulusValue = call.stimulus[static_cast<std::size_t>(k)];
            stimulusLine(time);
        }
        step += count;
    }
    setRunStep(config.stepCount);
    stopIfSignalled(nullptr);
    if (config.stepCount > 0) stopIfNotFinite(config.stepCount, true);
}

}  // namespace velmora
