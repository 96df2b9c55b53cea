#pragma once
// Returns the process-wide configuration, scene and field-storage tally to their
// state at process start: the configuration layer's part of resetProcessState
// (velmora/driver/process_state.h), which the tests call between cases.
namespace velmora {

void resetConfigurationState();

}  // namespace velmora
