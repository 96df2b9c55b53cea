#pragma once
// The ordered set-up of a run once the configuration and the scene are read: the field
// storage, the materials extended into the absorbing layers, the layer coefficients, and
// the fast step's plan for that storage. The program, the test fixtures and the
// benchmark all set up through it.
namespace velmora {

void setUpRun();

}  // namespace velmora
