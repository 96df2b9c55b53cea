#include "velmora/driver/unstable_run.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "velmora/config/configuration.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/driver/stimulus.h"
#include "velmora/solver/field_finiteness.h"
#include "velmora/solver/field_probe.h"

namespace velmora {

namespace {

[[noreturn]] void stopUnstableRun(const std::string& what, int step) {
    std::fflush(outputStream());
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

void stopIfNotFinite(int step) {
    if (!simSpaceElectricFieldIsFinite()) stopUnstableRun("electric field", step);
    const auto& cells = scene.receiverCells;
    for (std::size_t r = 0; r < cells.size(); ++r)
        if (!std::isfinite(probeField(cells[r].x, cells[r].y, cells[r].z, cells[r].mode)))
            stopUnstableRun("field at receiver " + std::to_string(r), step);
}

}  // namespace velmora
