// Grading profiles of the absorbing layers.
#include <gtest/gtest.h>

#include "velmora/solver/grading/grading_functions.h"

namespace velmora {
namespace {

// Checks both grading profiles at chosen depths x within a layer stack of thickness d, the
// conductivity as c * sin²(pi/2 * x/d), which gives c/2 at half depth and about 0.146 c at a
// quarter.
TEST(ConductivityProfile, RisesAsSquaredSineFromZeroToItsMaximum) {
    for (const float d : {0.005f, 0.04f, 1.0f}) {
        for (const float c : {1.0f, 0.25f, 30.0f}) {
            EXPECT_DOUBLE_EQ(conductivityProfile(0.0f, d, c), 0.0);
            EXPECT_NEAR(conductivityProfile(d, d, c), c, 1e-12 * c);
            EXPECT_NEAR(conductivityProfile(d / 2, d, c), c / 2.0, 1e-7 * c);
            EXPECT_NEAR(conductivityProfile(d / 4, d, c), c * 0.14644660940672624, 1e-7 * c);
        }
    }
}

// The expected values follow 1 + c * (x/d)^m. At half depth with c = 3, m = 2 gives 1 + 3/4 =
// 1.75, and m = -1 gives 1 + 3 * 2 = 7.
TEST(StretchingProfile, PowerOfTheRelativeDepth) {
    const struct {
        float x;
        int m;
        double expected;  // for d = 0.02, c = 3
    } cases[] = {
        {0.02f, 1, 4.0}, {0.02f, 2, 4.0}, {0.02f, 5, 4.0},  {0.02f, -1, 4.0}, {0.01f, 2, 1.75},
        {0.01f, 1, 2.5}, {0.0f, 3, 1.0},  {0.01f, -1, 7.0},  // largest stretching at the smallest depth
    };
    for (const auto& c : cases)
        EXPECT_NEAR(stretchingProfile(c.x, 0.02f, 3.0f, c.m), c.expected, 1e-6) << c.x << "^" << c.m;
}

}  // namespace
}  // namespace velmora
