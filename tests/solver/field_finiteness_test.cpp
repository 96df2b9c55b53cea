// The finiteness check of the SimSpace electric field finds one NaN or infinity anywhere
// in any of the three grids, on one thread and when the step's team scans a large grid
// in chunks.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>

#include "tests/solver/solver_fixture.h"
#include "velmora/solver/field_finiteness.h"

namespace velmora::testing {
namespace {

using FieldFinitenessTest = SolverTest;

TEST_F(FieldFinitenessTest, FindsOneNonFiniteValueAnywhereOnOneThreadAndOnATeam) {
    BoxScene box;
    box.nx = box.ny = 104;
    box.nz = 100;  // above a million values per grid: the team scans in chunks
    box.layers = 0;
    buildScene(box);
    const int previous = omp_get_max_threads();
    for (int threads : {1, 4, 7}) {
        omp_set_num_threads(threads);
        EXPECT_TRUE(simSpaceElectricFieldIsFinite()) << threads;
        for (Grid3* grid : {&fields.Ex, &fields.Ey, &fields.Ez})
            for (std::size_t at : {std::size_t{0}, grid->size() / 2 + 17, grid->size() - 1})
                for (float bad : {NAN, INFINITY, -INFINITY}) {
                    grid->values[at] = bad;
                    EXPECT_FALSE(simSpaceElectricFieldIsFinite()) << threads << " threads, value " << at;
                    grid->values[at] = 0.0f;
                }
        fields.Ez.values[5] = 3.4e38f;  // the largest floats are finite
        EXPECT_TRUE(simSpaceElectricFieldIsFinite()) << threads;
        fields.Ez.values[5] = 0.0f;
    }
    omp_set_num_threads(previous);
}

}  // namespace
}  // namespace velmora::testing
