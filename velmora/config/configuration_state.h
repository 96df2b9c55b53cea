#pragma once
// Returns the process-wide configuration, scene and field-storage tally to their
// state at process start, so that several configurations can be read in one process
// (the tests do).
namespace velmora {

void resetConfigurationState();

}  // namespace velmora
