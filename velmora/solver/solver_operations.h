#pragma once
// The operations of the field solver. They take no arguments and work on the
// process-wide configuration, scene and field storage. The time loop calls the
// thirteen updates in this order every step:
//   updatePmlHx, updateSimHx, updatePmlHy, updateSimHy, updatePmlHz, updateSimHz,
//   integratePmlE, updatePmlEx, updateSimEx, updatePmlEy, updateSimEy, updatePmlEz, updateSimEz.

namespace velmora {

// One-time set-up of the absorbing layers, after allocateFieldStorage, in this order.
void extendMaterials();
void setupLayerCoefficients();

void updateSimHx();
void updateSimHy();
void updateSimHz();
void updateSimEx();
void updateSimEy();
void updateSimEz();

void updatePmlHx();
void updatePmlHy();
void updatePmlHz();
void integratePmlE();
void updatePmlEx();
void updatePmlEy();
void updatePmlEz();

// All thirteen operations of one time step, in the order above.
void advanceFieldsOneStep();

}  // namespace velmora
