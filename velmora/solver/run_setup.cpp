/*
 * Runs the solver's set-up steps in dependency order.
 */
#include "velmora/solver/run_setup.h"

#include "velmora/solver/field_storage.h"
#include "velmora/solver/solver_operations.h"

namespace velmora {

void setUpRun() {
    allocateFieldStorage();
    extendMaterials();
    setupLayerCoefficients();
    // Reads the finished coefficients, so it comes last.
    prepareFastStep();
}

}  // namespace velmora
