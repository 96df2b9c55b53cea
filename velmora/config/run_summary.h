#pragma once
// The run summary printed once an accepted configuration has its derived values: the
// banner, the grid, the absorbing layers with their reflection and wavelength, the
// materials, the transmitter and receiver counts, and the Courant and cell-size
// remarks (advice only).
#include <string>

#include "velmora/config/derived_values.h"

namespace velmora {

void printRunSummary(const std::string& configPath, const AbsorberFigures& figures);

}  // namespace velmora
