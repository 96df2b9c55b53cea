// One time step of the field solver in its plain form: the magnetic field of all regions
// from the current electric field (layers before SimSpace, component by component), then
// the time integrals of the layers' electric parts, then the electric field from the new
// magnetic field. The fast form of the same step is in fused_step.cpp. In a distributed
// run the ghost planes are exchanged before each half of the step that reads them.
#include "velmora/solver/halo_exchange.h"
#include "velmora/solver/solver_operations.h"

namespace velmora::reference {

void advanceFieldsOneStep() {
    exchangeElectricHalo();
    updatePmlHx();
    updateSimHx();
    updatePmlHy();
    updateSimHy();
    updatePmlHz();
    updateSimHz();
    exchangeMagneticHalo();
    integratePmlE();
    updatePmlEx();
    updateSimEx();
    updatePmlEy();
    updateSimEy();
    updatePmlEz();
    updateSimEz();
}

}  // namespace velmora::reference
