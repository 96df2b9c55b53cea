// Absorption by the layers, measured as a user would: a pulse from a point source in a
// box with layers, recorded near a face and near a corner, against a reference run in a
// box so large that nothing comes back within the window; and a long run that must not
// grow again once the pulse has left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/solver/solver_fixture.h"
#include "velmora/solver/field_probe.h"
#include "velmora/solver/grading/grading_functions.h"
#include "velmora/solver/solver_operations.h"

namespace velmora::testing {
namespace {

using AbsorptionTest = SolverTest;

// Layer settings of these runs: 1 mm cells, dt at 0.99 of the Courant limit.
constexpr float maxConductivity = 1.0f;
constexpr float maxStretching = 1.0f;
constexpr int stretchingExponent = 2;

// The estimate that the run summary prints for these settings.
double theoreticalReflection(int layers, float cell) {
    const float D = static_cast<float>(layers * static_cast<double>(cell));
    float S = 0.0f;
    for (int i = 1; i <= layers; ++i) {
        const float x = static_cast<float>(i * static_cast<double>(cell));
        S = static_cast<float>(S + conductivityProfile(x, D, maxConductivity) *
                                       stretchingProfile(x, D, maxStretching, stretchingExponent));
    }
    return std::exp(-2.0 * S * cell / 0.002654418729438072);
}

struct Receiver {
    int x, y, z;  // relative to the centre of the small box
};

struct LayerSettings {
    float maxConductivity = velmora::testing::maxConductivity;
    float maxStretching = velmora::testing::maxStretching;
    int exponent = stretchingExponent;
    LayerGrading grading = LayerGrading::cell;
};

// Runs a box of n^3 cells with the source at its centre and returns the Ez traces at
// the receivers (offsets from the centre) over `steps` steps.
std::vector<std::vector<double>> recordPulse(int n, int layers, const std::vector<Receiver>& receivers, int steps,
                                             const LayerSettings& settings = {}) {
    resetProcessState();
    BoxScene box;
    box.nx = box.ny = box.nz = n;
    box.layers = layers;
    box.maxConductivity = settings.maxConductivity;
    box.maxStretching = settings.maxStretching;
    box.stretchingExponent = settings.exponent;
    box.grading = settings.grading;
    buildScene(box);
    const int centre = n / 2;
    GaussianSource source;
    source.x = source.y = source.z = centre;
    source.center = 40;
    source.width = 8;
    std::vector<std::vector<double>> traces(receivers.size());
    for (int step = 0; step < steps; ++step) {
        runSteps(source, step, 1);
        for (std::size_t r = 0; r < receivers.size(); ++r)
            traces[r].push_back(
                probeField(centre + receivers[r].x, centre + receivers[r].y, centre + receivers[r].z, E_z));
    }
    EXPECT_TRUE(allFinite());
    return traces;
}

// The reference of the two tests below: the small box of 20^3 cells (source at its
// centre) surrounded by a margin of 30 cells, 125 steps, Ez at the offsets (7, 0, 0),
// (-7, 0, 0) and (7, 7, 7) from the source. Computed once.
const std::vector<std::vector<double>>& referenceTraces() {
    static const std::vector<std::vector<double>> traces =
        recordPulse(20 + 2 * 30, 8, {{7, 0, 0}, {-7, 0, 0}, {7, 7, 7}}, 125);
    return traces;
}

TEST_F(AbsorptionTest, ReflectionFallsAsTheLayersGrow) {
    // Small box: 20^3 cells, source at the centre (10,10,10); receivers 3 cells in front
    // of the low x face and 3 cells from the high corner.
    const int n = 20;  // the reference adds a margin of 30 cells around it
    const std::vector<Receiver> receivers = {{-7, 0, 0}, {7, 7, 7}};
    // The window ends before anything from the reference box's boundary can arrive: the
    // shortest such path is 2*margin + 12 = 72 cells, 126 steps at 0.57 cells per step
    // after the pulse starts (step 6); the layers' echo reaches the receivers from step 60 on.
    const int window = 125;
    const std::vector<std::vector<double>> reference = {referenceTraces()[1], referenceTraces()[2]};
    double reflection[3] = {}, faceReflection[3] = {};
    const int layerCounts[3] = {2, 4, 8};
    for (int t = 0; t < 3; ++t) {
        const std::vector<std::vector<double>> traces = recordPulse(n, layerCounts[t], receivers, window);
        for (std::size_t r = 0; r < receivers.size(); ++r) {
            double peak = 0, difference = 0;
            for (int s = 0; s < window; ++s) {
                peak = std::max(peak, std::fabs(reference[r][s]));
                difference = std::max(difference, std::fabs(traces[r][s] - reference[r][s]));
            }
            ASSERT_GT(peak, 0.0);

            reflection[t] = std::max(reflection[t], difference / peak);
            if (r == 0) faceReflection[t] = difference / peak;
            std::printf("layers %d receiver %zu: reflection %.3e (theory %.3e)\n", layerCounts[t], r, difference / peak,
                        theoreticalReflection(layerCounts[t], 1e-3f));
        }
    }
    // Measured (largest of the two receivers; face receiver in brackets), with the
    // estimate of the run summary for these settings:
    //   2 layers 0.30 (0.13), estimate 0.138
    //   4 layers 0.13 (0.056), estimate 0.045
    //   8 layers 0.057 (0.019), estimate 0.0045
    // The measured factors per doubling are 0.43 to 0.45 for the
    // corner and 0.33 to 0.43 for the face, so the bound asks for a factor below 0.6, and
    // 8 layers must stay below 0.08 (0.03 at the face).
    for (int t = 1; t < 3; ++t) {
        EXPECT_LT(reflection[t], 0.6 * reflection[t - 1]) << layerCounts[t] << " layers";
        EXPECT_LT(faceReflection[t], 0.6 * faceReflection[t - 1]) << layerCounts[t] << " layers";
    }
    EXPECT_LT(reflection[2], 0.08);
    EXPECT_LT(faceReflection[2], 0.03);
}

// Largest |trace - reference| over the window, relative to the reference's peak.
double reflectedPart(const std::vector<double>& trace, const std::vector<double>& reference) {
    double peak = 0, difference = 0;
    for (std::size_t s = 0; s < reference.size(); ++s) {
        peak = std::max(peak, std::fabs(reference[s]));
        difference = std::max(difference, std::fabs(trace[s] - reference[s]));
    }
    return difference / peak;
}

TEST_F(AbsorptionTest, StaggeredGradingAbsorbsAlikeOnBothSides) {
    // The box of the test above with 8 layers graded at each part's own depth, with the
    // settings recommended for 1 mm cells (maxConductivity 3 S/m, no stretching);
    // receivers 3 cells in front of the high and the low x face (mirror images through
    // the source) and 3 cells from the high corner.
    const int n = 20, window = 125;
    const std::vector<Receiver> receivers = {{7, 0, 0}, {-7, 0, 0}, {7, 7, 7}};
    const std::vector<std::vector<double>>& reference = referenceTraces();
    LayerSettings staggered{3.0f, 0.0f, 2, LayerGrading::staggered};
    const std::vector<std::vector<double>> traces = recordPulse(n, 8, receivers, window, staggered);
    const std::vector<std::vector<double>> cell = recordPulse(n, 8, receivers, window, {3.0f, 0.0f, 2});
    const double face = reflectedPart(traces[0], reference[0]), mirror = reflectedPart(traces[1], reference[1]),
                 corner = reflectedPart(traces[2], reference[2]);
    std::printf("staggered: face %.3e, mirror %.3e, corner %.3e; cell: face %.3e, corner %.3e\n", face, mirror, corner,
                reflectedPart(cell[0], reference[0]), reflectedPart(cell[2], reference[2]));
    // Measured: face 1.17e-4, mirror 1.20e-4, corner 3.09e-4 (the cell grading with the
    // same settings: face 2.8e-2, corner 1.0e-1).
    EXPECT_LT(face, 2e-4);
    EXPECT_LT(mirror, 2e-4);
    EXPECT_LT(corner, 5e-4);
    // The two sides are mirror images: the traces agree to float rounding until the echo
    // of the outer walls returns (from step 57: the pulse starts at step 6 and the
    // shortest path to a wall and back to a receiver is 29 cells, 51 steps), where the
    // wall's rule differs between the sides (the normal electric component of the
    // outermost low layer is held at 0). The cell grading puts the low side's layers half
    // a cell further out and its echo differs long before.
    const int echo = 55;
    double peak = 0, staggeredDifference = 0, cellDifference = 0;
    for (int s = 0; s < echo; ++s) {
        peak = std::max(peak, std::fabs(traces[0][s]));
        staggeredDifference = std::max(staggeredDifference, std::fabs(traces[0][s] - traces[1][s]));
        cellDifference = std::max(cellDifference, std::fabs(cell[0][s] - cell[1][s]));
    }
    std::printf("mirror difference before the wall echo: staggered %.3e, cell %.3e of the peak\n",
                staggeredDifference / peak, cellDifference / peak);
    EXPECT_LT(staggeredDifference, 1e-6 * peak);
    EXPECT_GT(cellDifference, 1e-4 * peak);
}

// Sum of the squares of every split part of the six slabs.
double layerFieldSquares() {
    double sum = 0.0;
    for (const PmlSlab* s :
         {&fields.pmlXLow, &fields.pmlXHigh, &fields.pmlZLow, &fields.pmlZHigh, &fields.pmlYLow, &fields.pmlYHigh}) {
        for (const Grid3* g : {&s->Exy, &s->Exz, &s->Eyx, &s->Eyz, &s->Ezx, &s->Ezy})
            for (std::size_t n = 0; n < g->size(); ++n) sum += static_cast<double>(g->values[n]) * g->values[n];
        for (const Grid3* g : {&s->Hxy, &s->Hxz, &s->Hyx, &s->Hyz, &s->Hzx, &s->Hzy})
            for (std::size_t n = 0; n < g->size(); ++n)
                sum += mu0 / eps0 * static_cast<double>(g->values[n]) * g->values[n];
    }
    return sum;
}

TEST_F(AbsorptionTest, LongRunDoesNotGrowOnceThePulseHasLeft) {
    // 10,000 steps with 8 layers around a small box. A lossy dielectric floor runs into
    // the layers, so the integral term of the layer update acts too, and so does the
    // interface between the floor and free space inside the graded layers (where a
    // stretch that changed with the material would grow without bound). The source leaves a static field behind, so growth is judged:
    // per window of 500 steps, the largest |Ez| at a receiver near a face and near a
    // corner, the swing of Ez there (largest minus smallest), and the largest sum of
    // squares of all split parts in the layers.
    const int n = 10, steps = 10000, window = 500, windows = steps / window;
    BoxScene box;
    box.nx = box.ny = box.nz = n;
    box.layers = 8;
    box.maxConductivity = maxConductivity;
    box.maxStretching = maxStretching;
    box.stretchingExponent = stretchingExponent;
    box.materials = {{4.0f, 0.02f}};
    allocateScene(box);
    paintMaterial(0, 0, 0, n - 1, 1, n - 1, 2);
    finishSetUp();
    GaussianSource source;
    source.x = source.y = source.z = n / 2;
    source.center = 40;
    source.width = 8;
    struct Window {
        double faceMax = 0, faceLow = 1e300, faceHigh = -1e300;
        double cornerMax = 0, cornerLow = 1e300, cornerHigh = -1e300;
        double layers = 0;
    };
    std::vector<Window> w(windows);
    for (int step = 0; step < steps; ++step) {
        runSteps(source, step, 1);
        Window& x = w[step / window];
        const double face = probeField(n - 2, n / 2, n / 2, E_z), corner = probeField(1, n - 2, 1, E_z);
        x.faceMax = std::max(x.faceMax, std::fabs(face));
        x.faceLow = std::min(x.faceLow, face);
        x.faceHigh = std::max(x.faceHigh, face);
        x.cornerMax = std::max(x.cornerMax, std::fabs(corner));
        x.cornerLow = std::min(x.cornerLow, corner);
        x.cornerHigh = std::max(x.cornerHigh, corner);
        if (step % 10 == 0) x.layers = std::max(x.layers, layerFieldSquares());
    }
    ASSERT_TRUE(allFinite());
    // Window 0 holds the pulse (peak 1.2e-2 at the face receiver), windows 1 and 2 its
    // last echoes. Measured: the layer sum falls in every window (from 4.0e-2 to 2.8e-7);
    // the receivers settle to their static values (1.4e-6 at the face, still falling at
    // the corner) below their largest value of windows 1 and 2 (1.1e-5, 3.2e-6); the swing
    // within a window, largest in windows 1 and 2 (5.3e-6 and 4.3e-6), falls to 3.0e-9 and
    // 8.1e-9 in window 19. An instability would show as growth in any of these.
    const double faceEcho = std::max(w[1].faceMax, w[2].faceMax), cornerEcho = std::max(w[1].cornerMax, w[2].cornerMax);
    const double faceSwing = std::max(w[1].faceHigh - w[1].faceLow, w[2].faceHigh - w[2].faceLow);
    const double cornerSwing = std::max(w[1].cornerHigh - w[1].cornerLow, w[2].cornerHigh - w[2].cornerLow);
    for (int k = 3; k < windows; ++k) {
        SCOPED_TRACE(k);
        EXPECT_LE(w[k].layers, w[k - 1].layers);
        EXPECT_LE(w[k].faceMax, faceEcho);
        EXPECT_LE(w[k].cornerMax, cornerEcho);
        EXPECT_LE(w[k].faceHigh - w[k].faceLow, faceSwing);
        EXPECT_LE(w[k].cornerHigh - w[k].cornerLow, cornerSwing);
    }
}

}  // namespace
}  // namespace velmora::testing
