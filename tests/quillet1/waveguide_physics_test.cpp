// The run as a physicist would check it: the guide carries the TE10 mode, whose
// cut-off frequency is c/(2a) = 6.55 GHz for the width a = 0.0229 m, so that at
// 10 GHz the guided wavelength is lambda0 / sqrt(1 - (fc/f)^2) = 0.0397 m and ez
// varies across the width as sin(pi y / a).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "tests/quillet1/quillet1_fixture.h"

namespace quillet1 {
namespace {

using testing::TestEnvironment;

// Timing, in steps of dt = 2.19 ps; one cell dx is crossed by light in 1.726 steps.
// Nothing travels faster than c, so the first disturbance reflected at the far end
// (x = 132 cells) is back at x only after (264 - x) * 1.726 steps: step 369 for
// x = 50 cells. The TE10 energy travels at the group velocity
// c sqrt(1 - (fc/f)^2) = 0.755 c and has passed x = 50 cells by step 114; the
// evanescent TE30, TE50, ... parts that the uniform drive also excites die out
// within a few cells of the entrance (TE30 falls by 1/e every 2.8 mm = 2.5 cells,
// to 2% by cell 10).
// So the field over cells 10 .. 50 during steps 180 .. 359 is the forward TE10
// wave alone, before any reflection.
constexpr int WINDOW_START = 180;
constexpr int WINDOW_END = 360;  // iterations WINDOW_START .. WINDOW_END-1
constexpr int FIRST_CELL = 10;
constexpr int LAST_CELL = 50;
constexpr int SHAPE_ITERATION = 300;  // a snapshot inside the window

double expectedGuidedWavelength() {
    const double width = WAVEGUIDE_Y_METERS;
    const double cutoff = SPEED_OF_LIGHT / (2 * width);
    const double lambda0 = SPEED_OF_LIGHT / STIMULUS_FREQUENCY;
    return lambda0 / std::sqrt(1 - (cutoff / STIMULUS_FREQUENCY) * (cutoff / STIMULUS_FREQUENCY));
}

TEST(Quillet1Physics, CutOffAndGuidedWavelengthOfTE10) {
    EXPECT_NEAR(SPEED_OF_LIGHT / (2 * WAVEGUIDE_Y_METERS), 6.55e9, 0.005e9);
    EXPECT_NEAR(expectedGuidedWavelength(), 0.0397, 0.00005);
}

// Measured from the phase along x. Over the window, ez on the guide's axis is
// correlated at every cell with exp(-i omega t) (a lock-in at 10 GHz), which gives
// the complex amplitude A(x) of the 10 GHz part and rejects the lower-frequency ringing that
// the switch-on leaves near the cut-off frequency. For a wave travelling down the
// guide A(x) = |A| exp(-i beta x): its unwrapped phase falls linearly with x, and
// the least-squares slope gives beta and lambda_g = 2 pi / beta. A wave reflected
// back into the window would show as a standing-wave ripple in |A(x)|.
TEST(Quillet1Physics, GuidedWavelengthMatchesTE10WithinTwoPercent) {
    TestEnvironment test;
    auto state = testing::makeWaveguide(test.environment);
    const int j = state->ny / 2, k = state->nz / 2;
    std::vector<std::complex<double>> amplitude(LAST_CELL + 1);
    for (int iteration = 0; iteration < WINDOW_END; ++iteration) {
        testing::advanceIterations(*state, iteration, iteration + 1);
        if (iteration < WINDOW_START) continue;
        // The electric field after iteration n belongs to the time (n+1) dt.
        const std::complex<double> reference = std::polar(1.0, -state->omega * (iteration + 1) * state->dt);
        for (int i = FIRST_CELL; i <= LAST_CELL; ++i) amplitude[i] += state->ez[i][j][k] * reference;
    }

    double sumX = 0, sumPhase = 0, sumXX = 0, sumXPhase = 0, phase = 0;
    double smallest = std::abs(amplitude[FIRST_CELL]), largest = smallest;
    const int samples = LAST_CELL - FIRST_CELL + 1;
    for (int i = FIRST_CELL; i <= LAST_CELL; ++i) {
        if (i > FIRST_CELL) phase += std::arg(amplitude[i] / amplitude[i - 1]);  // step in (-pi, pi]
        const double x = i * state->dx;                                          // ez[i] lies at x = i dx
        sumX += x;
        sumPhase += phase;
        sumXX += x * x;
        sumXPhase += x * phase;
        smallest = std::min(smallest, std::abs(amplitude[i]));
        largest = std::max(largest, std::abs(amplitude[i]));
    }
    const double slope = (samples * sumXPhase - sumX * sumPhase) / (samples * sumXX - sumX * sumX);
    const double measured = 2 * PI / -slope;
    const double expected = expectedGuidedWavelength();
    RecordProperty("measured_guided_wavelength_m", std::to_string(measured));
    RecordProperty("amplitude_ripple", std::to_string(largest / smallest));
    EXPECT_LT(slope, 0.0) << "the wave must travel away from the source";
    EXPECT_NEAR(measured, expected, 0.02 * expected) << "measured " << measured << " m";
    EXPECT_LT(largest / smallest, 1.1) << "a standing-wave ripple: a reflection reached the window";
}

// Across the width ez follows the half sine of TE10: at a crest of the wave,
// ez(y)/ez(a/2) = sin(pi y / a) with y = j dy, zero on both side walls.
TEST(Quillet1Physics, FieldAcrossTheWidthIsTheHalfSineOfTE10) {
    TestEnvironment test;
    auto state = testing::makeWaveguide(test.environment);
    testing::advanceIterations(*state, 0, SHAPE_ITERATION);
    const int ny = state->ny, middle = ny / 2, k = state->nz / 2;

    int crest = FIRST_CELL;
    for (int i = FIRST_CELL; i <= LAST_CELL; ++i)
        if (std::fabs(state->ez[i][middle][k]) > std::fabs(state->ez[crest][middle][k])) crest = i;
    const double peak = state->ez[crest][middle][k];
    ASSERT_GT(std::fabs(peak), 0.3);
    for (int j = 0; j <= ny; ++j)
        EXPECT_NEAR(state->ez[crest][j][k] / peak, std::sin(PI * j / ny), 0.01) << "j = " << j;
}

}  // namespace
}  // namespace quillet1
