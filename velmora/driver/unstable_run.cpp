#include "velmora/driver/unstable_run.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "velmora/config/configuration.h"
#include "velmora/driver/stimulus.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/driver/storage/process_group.h"
#include "velmora/solver/field_finiteness.h"
#include "velmora/solver/field_probe.h"
#include "velmora/solver/solver_operations.h"

namespace velmora {

namespace {

[[noreturn]] void stopUnstableRun(const std::string& what, int step) {
    std::fflush(outputStream());
    // Every process reaches this verdict alike.
    setFailuresAlike(true);
    std::fprintf(errorStream(),
                 "\nWARNING!!\n\nThe %s is not finite (NaN or infinite) at step %d: the run is unstable and stops "
                 "here.\n\n",
                 what.c_str(), step);
    endProcess(-1);
}

}  // namespace

void stopIfStimulusNotFinite(int step) {
    if (!std::isfinite(stimulus.stimulusValue)) stopUnstableRun("stimulus value", step);
}

namespace {

// Ends the run for the first receiver (in configuration order) whose value is not finite,
// or for the field (first < 0); first == receivers: all finite.
void stopOnVerdict(int step, int first, int receivers) {
    if (first < 0) stopUnstableRun("electric field", step);
    if (first < receivers) stopUnstableRun("field at receiver " + std::to_string(first), step);
}

}  // namespace

void stopIfNotFinite(int step, bool rightAfterStep) {
    // Each process checks its own planes and receivers; one reduction shares the verdict:
    // -1 for the electric field, else the first receiver whose value is not finite. Right
    // after a fast step, that step's own look at every value it stored is the verdict.
    const auto& cells = scene.receiverCells;
    const int none = static_cast<int>(cells.size());
    const std::optional<bool> known = rightAfterStep ? electricFieldFiniteAfterLastStep() : std::nullopt;
    const bool finite = known.has_value() ? *known : simSpaceElectricFieldIsFinite();
    int first = finite ? none : -1;
    for (std::size_t r = 0; r < cells.size() && first == none; ++r)
        if (ownsPlane(cells[r].x) && !std::isfinite(probeField(cells[r].x, cells[r].y, cells[r].z, cells[r].mode)))
            first = static_cast<int>(r);
    stopOnVerdict(step, smallestOverProcesses(first), none);
}

void stopIfNotFinite(int step, bool fieldFinite, const double* receiverValues) {
    const int none = static_cast<int>(scene.receiverCells.size());
    int first = fieldFinite ? none : -1;
    for (int r = 0; r < none && first == none; ++r)
        if (!std::isfinite(receiverValues[r])) first = r;
    stopOnVerdict(step, first, none);
}

}  // namespace velmora
