/*
 * Turns the values read into the time step, the step count and the absorber figures.
 * deriveRunValues runs in a fixed order: the Courant limit settles the final dt, which the
 * material coefficients and the step count then use. Formulas work in double and round their
 * results to single.
 */
#include "velmora/config/derived_values.h"

#include <cmath>

#include "velmora/config/configuration.h"
#include "velmora/config/single_precision.h"
#include "velmora/solver/grading/grading_functions.h"

namespace velmora {

namespace {

constexpr double eps0TimesC = 0.002654418729438072;

float largestCellSize() {
    float size = config.dx;
    if (size < config.dy) size = config.dy;
    if (size < config.dz) size = config.dz;
    return size;
}

// S = sum over the layers i = 1..L of sigma(i*delta)*s(i*delta) in a slab of
// thickness L*delta, accumulated in single precision.
float absorberSumOf(float delta) {
    float sum = 0.0f;
    // Without layers the sum stays 0, which makes the reflection exp(0) = 1.
    if (config.pmlLayers <= 0) return sum;
    const float thickness = roundToSingle(static_cast<double>(config.pmlLayers) * delta);
    for (int i = 1; i <= config.pmlLayers; ++i) {
        const float depth = roundToSingle(static_cast<double>(i) * delta);
        sum = roundToSingle(sum +
                            conductivityProfile(depth, thickness, config.maxConductivity) *
                                stretchingProfile(depth, thickness, config.maxStretching, config.stretchingExponent));
    }
    return sum;
}

}  // namespace

float courantLimitOf(float dx, float dy, float dz) {
    const double x = dx, y = dy, z = dz;
    return roundToSingle(1.0 / (speedOfLight * std::sqrt(1.0 / (z * z) + 1.0 / (y * y) + 1.0 / (x * x))));
}

float finalTimeStep(float dtAsRead, float courantLimit) {
    if (dtAsRead >= 0) return dtAsRead;
    // A negative dt is a factor on the Courant limit: -0.5 with a limit of 2e-12 gives 1e-12.
    return roundToSingle(-static_cast<double>(dtAsRead) * courantLimit);
}

double unroundedStepCount(float simulationLength, float dt) {
    // With length 1.0 and dt 0.25 this is 5.0, so the count includes one step beyond the four
    // intervals.
    return static_cast<double>(simulationLength) / static_cast<double>(dt) + 1.0;
}

bool stepCountFits(double unrounded) {
    // Truncation toward zero lands in [INT32_MIN, INT32_MAX] exactly for these (NaN fails).
    return unrounded > -2147483649.0 && unrounded < 2147483648.0;
}

// Requires stepCountFits(unrounded), since converting a double outside the int range is undefined.
int stepCountOf(double unrounded) { return static_cast<int>(unrounded); }

AbsorberFigures absorberFigures() {
    AbsorberFigures figures;
    figures.maxCellSize = largestCellSize();
    const double delta = figures.maxCellSize;
    figures.absorberSum = absorberSumOf(figures.maxCellSize);
    figures.reflection = roundToSingle(
        std::exp(-2.0 * figures.absorberSum * delta / (eps0TimesC * static_cast<double>(config.maxEpsilon))));
    figures.minimumWavelength = roundToSingle(3.0 * (static_cast<double>(config.maxStretching) + 1.0) * delta);
    // A tenth of the wavelength in the material of largest permittivity: frequency 1e9 and
    // maxEpsilon 4 give about 0.015.
    figures.cellSizeLimit = roundToSingle(speedOfLight / (static_cast<double>(config.stimulusFrequency) *
                                                          std::sqrt(static_cast<double>(config.maxEpsilon)) * 10.0));
    return figures;
}

AbsorberFigures deriveRunValues() {
    config.courantLimit = courantLimitOf(config.dx, config.dy, config.dz);
    // Overwrites the value as read; the result must be in place before the next two calls.
    config.dt = finalTimeStep(config.dt, config.courantLimit);
    fillMaterialCoefficients();
    config.stepCount = stepCountOf(unroundedStepCount(config.simulationLength, config.dt));
    return absorberFigures();
}

}  // namespace velmora
