// Physics of closed boxes: a perfectly conducting cavity is lossless and rings at its
// analytic resonance; a lossy material decays by eDecay per step; a perfect conductor
// reads 0 after every step, whatever was written into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "tests/solver/solver_fixture.h"
#include "velmora/solver/field_probe.h"
#include "velmora/solver/solver_operations.h"

namespace velmora::testing {
namespace {

using CavityTest = SolverTest;

// |sum w[n] x[n] exp(-2 pi i f n dt)| with a Hann window w.
double windowedSpectrum(const std::vector<double>& x, double f, double dt) {
    const std::size_t n = x.size();
    const std::complex<double> turn = std::polar(1.0, -2 * pi * f * dt);
    std::complex<double> phase = 1.0, sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(i) / static_cast<double>(n - 1));
        sum += w * x[i] * phase;
        phase *= turn;
    }
    return std::abs(sum);
}

// The energy that the leapfrog scheme conserves exactly in a lossless closed box, up to
// rounding: sum over SimSpace of eps0 E^n.E^n + mu0 H^(n-1/2).H^(n+1/2), in units of
// eps0 (the cells are all alike). Advances the fields by one step to get H^(n+1/2).
double stepAndMeasureEnergy(const GaussianSource& source, int step) {
    const Grid3* electric[] = {&fields.Ex, &fields.Ey, &fields.Ez};
    const Grid3* magnetic[] = {&fields.Hx, &fields.Hy, &fields.Hz};
    double e = 0.0;
    std::vector<float> before;
    for (const Grid3* g : electric)
        for (std::size_t n = 0; n < g->size(); ++n) e += static_cast<double>(g->values[n]) * g->values[n];
    for (const Grid3* g : magnetic) before.insert(before.end(), g->values, g->values + g->size());
    runSteps(source, step, 1);
    double h = 0.0;
    std::size_t at = 0;
    for (const Grid3* g : magnetic)
        for (std::size_t n = 0; n < g->size(); ++n) h += static_cast<double>(before[at++]) * g->values[n];
    return e + mu0 / eps0 * h;
}

void paintShell(std::uint16_t material) {
    for (int i = 0; i < config.nx; ++i)
        for (int j = 0; j < config.ny; ++j)
            for (int k = 0; k < config.nz; ++k)
                if (i == 0 || j == 0 || k == 0 || i == config.nx - 1 || j == config.ny - 1 || k == config.nz - 1)
                    scene.materialGrid[i][j][k] = material;
}

TEST_F(CavityTest, ConductingBoxIsLosslessAndRingsAtItsLowestResonance) {
    // A shell of perfect-conductor cells around SimSpace, no absorbing layers.
    //
    // Where the walls stand: a conductor cell (I, J, K) holds the three electric values
    // stored at the low ends of its edges, Ex at I+1/2, Ey at J+1/2, Ez at K+1/2, each
    // on the planes I, J and K. The shell cells at index 0 and n-1 thus hold the
    // tangential electric field at 0 on the planes x = 0 and x = (nx-1) dx (likewise y,
    // z): the cavity is a = (nx-1) dx by b = (ny-1) dy by h = (nz-1) dz.
    //
    // On a low face the shell cell also holds the normal component half a cell inside
    // the wall (Ez at z = 1/2 on the bottom). For the lowest TM mode, whose field is Ez
    // between bottom and top, the magnetic field thus fills 0 < z < h while Ez fills
    // only dz < z < h: the magnetic region is one cell taller, and the resonance is
    // lowered by sqrt((nz-2)/(nz-1)) (measured 0.9435 against that factor's 0.9428 for
    // nz = 10). The box is therefore tall along z, which leaves TM110 itself alone:
    //
    // source and probe are Ez, which only TM modes carry; the lowest of them is TM110,
    // f = (c/2) sqrt(1/a^2 + 1/b^2), independent of the height; with nz = 120 the
    // factor above is 0.9958.
    BoxScene box;
    box.nx = 16;
    box.ny = 14;
    box.nz = 120;
    box.layers = 0;
    allocateScene(box);
    paintShell(1);
    finishSetUp();
    const double a = (box.nx - 1) * static_cast<double>(config.dx), b = (box.ny - 1) * static_cast<double>(config.dy);
    const double analytic = speedOfLight / 2 * std::sqrt(1 / (a * a) + 1 / (b * b));

    GaussianSource source;
    source.x = 5;
    source.y = 4;
    source.z = 60;
    source.center = 30;
    source.width = 6;
    const int steps = 5000, released = 80;  // the source is below 1e-4 of its peak after step 73
    std::vector<double> trace;
    double energyAtRelease = 0, energyLow = 1e300, energyHigh = 0;
    for (int step = 0; step < steps; ++step) {
        if (step >= released && step % 100 == 0) {
            const double energy = stepAndMeasureEnergy(source, step);
            if (energyAtRelease == 0) energyAtRelease = energy;
            energyLow = std::min(energyLow, energy);
            energyHigh = std::max(energyHigh, energy);
        } else {
            runSteps(source, step, 1);
        }
        if (step >= released) trace.push_back(probeField(10, 9, 60, E_z));
    }
    ASSERT_TRUE(allFinite());
    ASSERT_GT(energyAtRelease, 0.0);
    // Lossless and stable: once the source is released the conserved energy neither
    // grows nor decays. Measured: it stays within 2e-6 of its value at release over the
    // 4,900 free steps within 4e-8 (single-precision rounding); the bound allows 1e-5.
    EXPECT_LT(energyHigh / energyAtRelease - 1, 1e-5);
    EXPECT_LT(1 - energyLow / energyAtRelease, 1e-5);

    double mean = 0;
    for (double v : trace) mean += v;
    mean /= static_cast<double>(trace.size());
    for (double& v : trace) v -= mean;  // a hard source leaves a static field behind
    const double dt = config.dt;
    std::vector<double> f, s;
    for (double x = 0.25 * analytic; x < 2.5 * analytic; x += 0.0005 * analytic) {
        f.push_back(x);
        s.push_back(windowedSpectrum(trace, x, dt));
    }
    const double strongest = *std::max_element(s.begin(), s.end());
    double lowest = 0;
    for (std::size_t n = 1; n + 1 < s.size() && lowest == 0; ++n)
        if (s[n] >= s[n - 1] && s[n] > s[n + 1] && s[n] > 0.1 * strongest) lowest = f[n];
    ASSERT_GT(lowest, 0.0);
    // Measured: 0.45% below the analytic value (0.42% from the low-face factor above, the
    // rest grid dispersion); the bound is the required 1%.
    EXPECT_NEAR(lowest / analytic, 1.0, 0.01) << "lowest resonance " << lowest << " Hz, analytic " << analytic << " Hz";
    std::printf("resonance %.6g analytic %.6g ratio %.5f energy drift %.3g %.3g\n", lowest, analytic, lowest / analytic,
                energyHigh / energyAtRelease - 1, 1 - energyLow / energyAtRelease);
}

TEST_F(CavityTest, LossyMaterialDecaysByItsFactorAndAConductorStaysAtZero) {
    // SimSpace of a lossy dielectric with a uniform Ez; the layers start empty, so the
    // magnetic field starts at the faces and moves inwards by one cell per step. At the
    // centre, 10 cells in, no magnetic field acts for the first steps and Ez decays by
    // exactly eDecay per step. A conductor cell 8 cells from the centre is written with
    // a value before every step, as the driver does, and reads 0 after every step.
    BoxScene box;
    box.nx = box.ny = box.nz = 21;
    box.layers = 2;
    box.maxConductivity = 10.0f;
    box.maxStretching = 1.0f;
    box.materials = {{2.0f, 0.05f}};
    allocateScene(box);
    paintMaterial(0, 0, 0, 20, 20, 20, 2);
    scene.materialGrid[2][2][2] = 1;
    finishSetUp();
    for (std::size_t n = 0; n < fields.Ez.size(); ++n) fields.Ez.values[n] = 1.0f;
    const double decay = scene.materialTable[2].eDecay;
    ASSERT_LT(decay, 0.999);
    float expected = 1.0f;
    for (int step = 0; step < 60; ++step) {
        for (Grid3* e : {&fields.Ex, &fields.Ey, &fields.Ez}) (*e)[2][2][2] = 5.0f;
        advanceFieldsOneStep();
        ASSERT_EQ(probeField(2, 2, 2, E_total), 0.0) << "step " << step;
        if (step < 6) {
            expected = static_cast<float>(decay * expected);
            ASSERT_EQ(fields.Ez[10][10][10], expected) << "step " << step;
            ASSERT_EQ(probeField(10, 10, 10, H_total), 0.0);
        }
    }
    EXPECT_GT(probeField(10, 10, 10, H_total), 0.0);  // by now the field from the faces has arrived
    EXPECT_TRUE(allFinite());
}

}  // namespace
}  // namespace velmora::testing
