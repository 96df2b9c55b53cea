// The time step: the hard source, the conducting walls and the discrete Maxwell
// equations, checked through properties that any index or coefficient slip breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "quillet1/field_update.h"
#include "tests/quillet1/quillet1_fixture.h"

namespace quillet1 {
namespace {

using testing::TestEnvironment;

double largestMagnitude(const FieldArray& a) {
    double largest = 0;
    for (int i = 0; i < a.extent1(); ++i)
        for (int j = 0; j < a.extent2(); ++j)
            for (int k = 0; k < a.extent3(); ++k) largest = std::max(largest, std::fabs(a[i][j][k]));
    return largest;
}

TEST(Quillet1FieldUpdate, FirstStepLeavesAZeroFieldAndTheSecondDrivesTheEntrance) {
    TestEnvironment test;
    auto state = testing::makeWaveguide(test.environment);
    testing::advanceIterations(*state, 0, 1);  // stimulus sin(0) = 0
    for (const FieldArray* a : {&state->ex, &state->ey, &state->ez, &state->hx, &state->hy, &state->hz})
        EXPECT_EQ(largestMagnitude(*a), 0.0);

    beginIteration(*state, 1);
    advanceFields(*state);
    EXPECT_NEAR(state->stimulus, 0.1372, 0.00005);
    EXPECT_EQ(state->stimulus, std::sin(state->omega * state->dt));
    // The first step after the source switched on reaches one plane into the guide:
    // hy at x = 1/2 is driven, ez at x = 1 is then driven by it.
    EXPECT_GT(largestMagnitude(state->hy), 0.0);
    EXPECT_NE(state->ez[1][10][4], 0.0);
    EXPECT_EQ(state->ez[3][10][4], 0.0);
}

// After each of many steps (past the return of the reflection from the far end),
// the source plane carries the stimulus everywhere and every wall value is 0.
TEST(Quillet1FieldUpdate, SourcePlaneCarriesTheStimulusAndTheWallsStayZero) {
    TestEnvironment test;
    auto state = testing::makeWaveguide(test.environment);
    const int nx = state->nx, ny = state->ny, nz = state->nz;
    int wallViolations = 0, sourceViolations = 0;
    for (int iteration = 0; iteration < 600; ++iteration) {
        beginIteration(*state, iteration);
        advanceFields(*state);
        if (iteration % 37 != 0 && iteration != 599) continue;
        for (int j = 0; j <= ny; ++j)
            for (int k = 0; k < nz; ++k) sourceViolations += state->ez[0][j][k] != state->stimulus;
        for (int i = 0; i <= nx; ++i)
            for (int k = 0; k < nz; ++k)
                if (i >= 1) wallViolations += (state->ez[i][0][k] != 0.0) + (state->ez[i][ny][k] != 0.0);
        for (int i = 0; i < nx; ++i)
            for (int k = 0; k <= nz; ++k) wallViolations += (state->ex[i][0][k] != 0.0) + (state->ex[i][ny][k] != 0.0);
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j <= ny; ++j) wallViolations += (state->ex[i][j][0] != 0.0) + (state->ex[i][j][nz] != 0.0);
        for (int i = 0; i <= nx; ++i)
            for (int j = 0; j < ny; ++j) wallViolations += (state->ey[i][j][0] != 0.0) + (state->ey[i][j][nz] != 0.0);
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k <= nz; ++k) wallViolations += (state->ey[0][j][k] != 0.0) + (state->ey[nx][j][k] != 0.0);
        for (int j = 0; j <= ny; ++j)
            for (int k = 0; k < nz; ++k) wallViolations += state->ez[nx][j][k] != 0.0;
    }
    EXPECT_EQ(sourceViolations, 0);
    EXPECT_EQ(wallViolations, 0);
    EXPECT_GT(largestMagnitude(state->ez), 0.5);  // the wave is there
}

// A field of random values, with the tangential E on the conducting walls at 0.
// The demonstration's own drive leaves ex, ey and hz at zero and ez uniform along
// z, so it exercises only part of the update equations; a random field exercises
// all of them.
void fillWithRandomField(Quillet1State& s) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const double impedance = 376.73;  // |E|/|H| of a plane wave in vacuum
    for (FieldArray* a : {&s.ex, &s.ey, &s.ez, &s.hx, &s.hy, &s.hz}) {
        const double scale = a == &s.ex || a == &s.ey || a == &s.ez ? 1.0 : 1.0 / impedance;
        for (int i = 0; i < a->extent1(); ++i)
            for (int j = 0; j < a->extent2(); ++j)
                for (int k = 0; k < a->extent3(); ++k) (*a)[i][j][k] = scale * unit(random);
    }
    for (int i = 0; i < s.nx; ++i)
        for (int j = 0; j <= s.ny; ++j)
            for (int k = 0; k <= s.nz; ++k)
                if (j == 0 || j == s.ny || k == 0 || k == s.nz) s.ex[i][j][k] = 0;
    for (int i = 0; i <= s.nx; ++i)
        for (int j = 0; j < s.ny; ++j)
            for (int k = 0; k <= s.nz; ++k)
                if (i == 0 || i == s.nx || k == 0 || k == s.nz) s.ey[i][j][k] = 0;
    for (int i = 0; i <= s.nx; ++i)
        for (int j = 0; j <= s.ny; ++j)
            for (int k = 0; k < s.nz; ++k)
                if (i == 0 || i == s.nx || j == 0 || j == s.ny) s.ez[i][j][k] = 0;
}

// div E at the nodes off the walls, times dx (ex[i] lies at x = i+1/2, ey[.][j] at
// y = j+1/2, ez[.][.][k] at z = k+1/2).
std::vector<double> electricDivergence(const Quillet1State& s) {
    std::vector<double> divergence;
    for (int i = 1; i <= s.nx - 1; ++i)
        for (int j = 1; j <= s.ny - 1; ++j)
            for (int k = 1; k <= s.nz - 1; ++k)
                divergence.push_back(s.dx * ((s.ex[i][j][k] - s.ex[i - 1][j][k]) / s.dx +
                                             (s.ey[i][j][k] - s.ey[i][j - 1][k]) / s.dy +
                                             (s.ez[i][j][k] - s.ez[i][j][k - 1]) / s.dz));
    return divergence;
}

// div H in every cell, times dx; the normal H on a wall is not stored and is 0.
std::vector<double> magneticDivergence(const Quillet1State& s) {
    auto hx = [&](int x, int j, int k) { return x >= 1 && x <= s.nx - 1 ? s.hx[x - 1][j][k] : 0.0; };
    auto hy = [&](int i, int y, int k) { return y >= 1 && y <= s.ny - 1 ? s.hy[i][y - 1][k] : 0.0; };
    auto hz = [&](int i, int j, int z) { return z >= 1 && z <= s.nz - 1 ? s.hz[i][j][z - 1] : 0.0; };
    std::vector<double> divergence;
    for (int i = 0; i <= s.nx - 1; ++i)
        for (int j = 0; j <= s.ny - 1; ++j)
            for (int k = 0; k <= s.nz - 1; ++k)
                divergence.push_back(s.dx *
                                     ((hx(i + 1, j, k) - hx(i, j, k)) / s.dx + (hy(i, j + 1, k) - hy(i, j, k)) / s.dy +
                                      (hz(i, j, k + 1) - hz(i, j, k)) / s.dz));
    return divergence;
}

double largestChange(const std::vector<double>& before, const std::vector<double>& after) {
    double largest = 0;
    for (std::size_t n = 0; n < before.size(); ++n) largest = std::max(largest, std::fabs(after[n] - before[n]));
    return largest;
}

// Gauss's laws: without charge the Yee updates leave div E unchanged at every node
// off the walls and div H unchanged in every cell, whatever the field, because the
// discrete divergence of a discrete curl vanishes identically. A wrong neighbour,
// a swapped coefficient or a wrong sign in any of the six updates breaks this.
TEST(Quillet1FieldUpdate, LeavesTheDivergenceOfBothFieldsUnchanged) {
    TestEnvironment test;
    auto state = testing::makeWaveguide(test.environment);
    fillWithRandomField(*state);
    const std::vector<double> electricBefore = electricDivergence(*state);
    const std::vector<double> magneticBefore = magneticDivergence(*state);
    const double eBefore = largestMagnitude(state->ez), hBefore = largestMagnitude(state->hx);
    const double ezSample = state->ez[60][10][4], hzSample = state->hz[60][10][4];
    for (int step = 0; step < 10; ++step) {
        updateHx(*state);
        updateHy(*state);
        updateHz(*state);
        updateEx(*state);
        updateEy(*state);
        updateEz(*state);
    }
    EXPECT_LT(largestChange(electricBefore, electricDivergence(*state)), 1e-12 * eBefore);
    EXPECT_LT(largestChange(magneticBefore, magneticDivergence(*state)), 1e-12 * hBefore);
    // The fields did move: the check is not passed by a field at rest.
    EXPECT_GT(std::fabs(state->ez[60][10][4] - ezSample), 1e-3 * eBefore);
    EXPECT_GT(std::fabs(state->hz[60][10][4] - hzSample), 1e-3 * hBefore);
}

// The guide and its uniform drive are mirror-symmetric across the mid-plane y =
// a/2, and the drive does not vary along z: ez must share both symmetries, and
// the transverse electric components of TE10 (ey) and ex must stay at rounding level.
TEST(Quillet1FieldUpdate, FieldKeepsTheSymmetriesOfTheGuideAndTheDrive) {
    TestEnvironment test;
    auto state = testing::makeWaveguide(test.environment);
    testing::advanceIterations(*state, 0, 300);
    const Quillet1State& s = *state;
    const double scale = largestMagnitude(s.ez);
    double worstMirror = 0, worstAlongZ = 0;
    for (int i = 0; i <= s.nx; ++i)
        for (int j = 0; j <= s.ny; ++j)
            for (int k = 0; k < s.nz; ++k) {
                worstMirror = std::max(worstMirror, std::fabs(s.ez[i][j][k] - s.ez[i][s.ny - j][k]));
                worstAlongZ = std::max(worstAlongZ, std::fabs(s.ez[i][j][k] - s.ez[i][j][0]));
            }
    EXPECT_GT(scale, 0.5);
    EXPECT_LT(worstMirror, 1e-12 * scale);
    EXPECT_LT(worstAlongZ, 1e-12 * scale);
    EXPECT_LT(largestMagnitude(s.ex), 1e-12 * scale);
    EXPECT_LT(largestMagnitude(s.ey), 1e-12 * scale);
}

}  // namespace
}  // namespace quillet1
