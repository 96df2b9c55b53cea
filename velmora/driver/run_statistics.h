#pragma once
// The closing statistics line of --stats: wall time of the whole run, the steps computed
// and the rate of cell updates, counted over the padded box (SimSpace and its absorbing
// layers) per step of the time loop:
//   "Statistics: wall time 1.234 s, 105 steps, 12.34 Mcells/s\n"
#include <string>

namespace velmora {

// The line for a run of `steps` steps over `cellsPerStep` cells whose time loop took
// loopSeconds of a whole run of wallSeconds; the rate is 0 when no time was measured.
std::string formatRunStatistics(double wallSeconds, double loopSeconds, int steps, double cellsPerStep);

// Cells of the padded box that every step updates.
double paddedCellCount(int nx, int ny, int nz, int pmlLayers);

}  // namespace velmora
