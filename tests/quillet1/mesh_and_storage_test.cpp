// The mesh derived from the constants and the six field arrays allocated on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "quillet1/mesh.h"
#include "quillet1/quillet1_run.h"
#include "tests/quillet1/quillet1_fixture.h"

namespace quillet1 {
namespace {

using testing::TestEnvironment;

TEST(Quillet1Mesh, DerivesTheFixedGridFromTheConstants) {
    Quillet1State state;
    deriveMesh(state);
    EXPECT_EQ(state.nx, 132);
    EXPECT_EQ(state.ny, 20);
    EXPECT_EQ(state.nz, 9);
    EXPECT_DOUBLE_EQ(state.lambda, 0.0299792458);
    EXPECT_DOUBLE_EQ(state.omega, 62831853071.79586);
    EXPECT_DOUBLE_EQ(state.dy, 0.001145);
    EXPECT_DOUBLE_EQ(state.dz, 0.0102 / 9);
    EXPECT_EQ(state.dx, state.dz);  // the finer of the two edges across the guide
    EXPECT_NEAR(state.dt, 2.19002e-12, 0.000005e-12);
    EXPECT_DOUBLE_EQ(state.totalSimulatedTime, 1000 * state.dt);
    // One cell fewer across would be at or above 0.04 wavelengths.
    EXPECT_GE(WAVEGUIDE_Y_METERS / (state.ny - 1), 0.04 * state.lambda);
    EXPECT_GE(WAVEGUIDE_Z_METERS / (state.nz - 1), 0.04 * state.lambda);
}

TEST(Quillet1Mesh, TimeStepSitsOnTheThreeDimensionalStabilityLimit) {
    Quillet1State state;
    deriveMesh(state);
    double courant = SPEED_OF_LIGHT * state.dt *
                     std::sqrt(1 / (state.dx * state.dx) + 1 / (state.dy * state.dy) + 1 / (state.dz * state.dz));
    EXPECT_NEAR(courant, 1.0, 4e-16);
    EXPECT_DOUBLE_EQ(state.dtmudx, state.dt / (FREE_SPACE_PERMEABILITY * state.dx));
    EXPECT_DOUBLE_EQ(state.dtmudy, state.dt / (FREE_SPACE_PERMEABILITY * state.dy));
    EXPECT_DOUBLE_EQ(state.dtmudz, state.dt / (FREE_SPACE_PERMEABILITY * state.dz));
    EXPECT_DOUBLE_EQ(state.dtepsdx, state.dt / (FREE_SPACE_PERMITTIVITY * state.dx));
    EXPECT_DOUBLE_EQ(state.dtepsdy, state.dt / (FREE_SPACE_PERMITTIVITY * state.dy));
    EXPECT_DOUBLE_EQ(state.dtepsdz, state.dt / (FREE_SPACE_PERMITTIVITY * state.dz));
}

TEST(Quillet1Mesh, CellCountIsTheSmallestOfAtLeastThreeBelowTheLimit) {
    struct Case {
        double extent;
        int cells;
    };
    // lambda = 1: the edge must be below 0.04. Tiny extents still get three cells;
    // an edge exactly on the limit is not accepted.
    for (Case c : {Case{0.01, 3}, Case{0.12, 4}, Case{0.4, 11}, Case{0.0229 / 0.0299792458, 20}}) {
        double edge = 0;
        EXPECT_EQ(cellsAcross(c.extent, 1.0, edge), c.cells) << c.extent;
        EXPECT_DOUBLE_EQ(edge, c.extent / c.cells);
    }
}

TEST(Quillet1Storage, AllocatesTheSixYeeArraysZeroedAndCountsOnlyTheirValues) {
    TestEnvironment test;
    auto state = testing::makeWaveguide(test.environment);
    EXPECT_EQ(state->allocatedBytes, 1173832);
    EXPECT_EQ(state->allocatedBytes, 8 * 146729);
    struct Extent {
        const char* name;
        const FieldArray& array;
        int d1, d2, d3;
    };
    for (const Extent& e : {Extent{"ex", state->ex, 132, 21, 10}, Extent{"ey", state->ey, 133, 20, 10},
                            Extent{"ez", state->ez, 133, 21, 9}, Extent{"hx", state->hx, 131, 20, 9},
                            Extent{"hy", state->hy, 132, 19, 9}, Extent{"hz", state->hz, 132, 20, 8}}) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.array.extent1(), e.d1);
        EXPECT_EQ(e.array.extent2(), e.d2);
        EXPECT_EQ(e.array.extent3(), e.d3);
        int nonZero = 0;
        for (int i = 0; i < e.d1; ++i)
            for (int j = 0; j < e.d2; ++j)
                for (int k = 0; k < e.d3; ++k) nonZero += e.array[i][j][k] != 0.0;
        EXPECT_EQ(nonZero, 0);
    }
    EXPECT_EQ(test.errors.text(), "");
}

// A memory source that refuses the request number `failAt` (counting from 1).
struct FailingMemory {
    int failAt;
    int requests = 0;
    void* operator()(std::size_t bytes) { return ++requests == failAt ? nullptr : std::malloc(bytes); }
};

TEST(Quillet1Storage, MemoryThatCannotBeObtainedEndsTheRunWithStatusOne) {
    // Request 1 is the plane table of ex, 2 its first row table, 3 its first row;
    // ex takes 2905 requests, ey 2794, ez 2927, hx 2752, hy 2641 and hz 2773, so
    // 16792 is the last row of hz.
    struct Case {
        int failAt;
        const char* array;
    };
    for (Case c :
         {Case{1, "ex"}, Case{2, "ex"}, Case{3, "ex"}, Case{4000, "ey"}, Case{9000, "hx"}, Case{16792, "hz"}}) {
        TestEnvironment test;
        auto memory = std::make_shared<FailingMemory>(FailingMemory{c.failAt});
        test.environment.obtainMemory = [memory](std::size_t bytes) { return (*memory)(bytes); };
        EXPECT_EQ(runQuillet1(test.environment), 1) << c.failAt;
        EXPECT_EQ(test.console.text(), "");  // the report comes after the allocation
        EXPECT_EQ(test.errors.text().rfind(std::string("Not enough memory for the field array ") + c.array, 0), 0u)
            << test.errors.text();
    }
}

}  // namespace
}  // namespace quillet1
