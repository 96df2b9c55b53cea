#pragma once
// The rows of the configuration file that hold single run parameters: everything
// from the memory limit to the number of materials, and the stimulus line. Each row
// is read and checked at once; a failed check prints its warning and sets the fault
// flag, and reading goes on with the values as read.
#include "velmora/config/config_line_reader.h"

namespace velmora {

// The memory limit up to the number of materials, in file order.
void readRunParameters(ConfigReader& reader);

// The stimulus line: type, amplitude, start, frequency, shape, component.
void readStimulus(ConfigReader& reader);

}  // namespace velmora
