#pragma once
// What an accepted configuration implies beyond its values: the Courant limit, the
// final time step, the material coefficients, the number of steps, and the figures of
// the absorbing layers that the run summary reports.
#include <cstdint>

namespace velmora {

// 1/(c*sqrt(1/dz^2 + 1/dy^2 + 1/dx^2)): the largest stable time step of the grid.
float courantLimitOf(float dx, float dy, float dz);

// A negative time step read from the file is that fraction of the Courant limit.
float finalTimeStep(float dtAsRead, float courantLimit);

// simulationLength/dt + 1, the quotient in double precision from the single-precision
// values; stepCountFits tells whether its truncation toward zero fits 32 bits.
double unroundedStepCount(float simulationLength, float dt);
bool stepCountFits(double unrounded);
int stepCountOf(double unrounded);  // requires stepCountFits(unrounded)

struct AbsorberFigures {
    float maxCellSize = 0.0f;
    float absorberSum = 0.0f;        // S, sum of conductivity times stretching over the layers
    float reflection = 0.0f;         // R, theoretical reflection after Fang and Wu
    float minimumWavelength = 0.0f;  // lambda, shortest wavelength the layers absorb
    float cellSizeLimit = 0.0f;      // a tenth of the shortest wavelength in the densest material
};

// From the configuration values (final dt) and config.maxEpsilon.
AbsorberFigures absorberFigures();

// After the verdict, in this order: courantLimit, the final dt, the coefficients of
// materialTable, stepCount; returns the figures for the summary.
AbsorberFigures deriveRunValues();

}  // namespace velmora
