#include "velmora/driver/process_state.h"

#include <cstdio>

#include "velmora/config/configuration_state.h"
#include "velmora/config/layer_grading.h"
#include "velmora/driver/command_line.h"
#include "velmora/driver/run_paths.h"
#include "velmora/driver/stimulus.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/solver/field_storage.h"
#include "velmora/solver/solver_operations.h"

namespace velmora {

void resetProcessState() {
    // The driver's records: the run files, the options (with the volume snapshots'
    // series they switch on), the stimulus.
    if (stimulusFile != nullptr) std::fclose(stimulusFile);
    stimulusFile = nullptr;
    runPaths = RunPaths{};
    resetCommandLineOptions();
    stimulus = StimulusState{};
    // The solver's: the storage (releasing an empty grid does nothing), the fast step.
    releaseFieldStorage();
    resetFastStep();
    // The domain: every plane owned again, no cuts.
    resetDomain();
    // The configuration's: configuration, scene with its material grid, storage tally,
    // the layer grading.
    resetConfigurationState();
    layerGrading = LayerGradingChoice{};
}

}  // namespace velmora
