/*
 * Computes the figures of the closing statistics line and formats them.
 */
#include "velmora/driver/run_statistics.h"

#include <algorithm>
#include <cstdio>

namespace velmora {

std::string formatRunStatistics(double wallSeconds, double loopSeconds, int steps, double cellsPerStep) {
    const int stepsDone = std::max(steps, 0);
    // A million cells over 100 steps in 10 s gives 10 Mcells/s.
    const double rate = loopSeconds > 0.0 ? cellsPerStep * stepsDone / loopSeconds * 1e-6 : 0.0;
    char line[160];
    std::snprintf(line, sizeof line, "Statistics: wall time %.3f s, %d steps, %.2f Mcells/s\n", wallSeconds, stepsDone,
                  rate);
    return line;
}

double paddedCellCount(int nx, int ny, int nz, int pmlLayers) {
    // Being double, it keeps the cell product out of int overflow.
    const double layers = 2.0 * pmlLayers;
    return (nx + layers) * (ny + layers) * (nz + layers);
}

}  // namespace velmora
