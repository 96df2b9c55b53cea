// One time step of the field solver: the magnetic field of all regions from the current
// electric field (layers before SimSpace, component by component), then the time
// integrals of the layers' electric parts, then the electric field from the new
// magnetic field.
#include "velmora/solver/solver_operations.h"

namespace velmora {

void advanceFieldsOneStep() {
    updatePmlHx();
    updateSimHx();
    updatePmlHy();
    updateSimHy();
    updatePmlHz();
    updateSimHz();
    integratePmlE();
    updatePmlEx();
    updateSimEx();
    updatePmlEy();
    updateSimEy();
    updatePmlEz();
    updateSimEz();
}

}  // namespace velmora
