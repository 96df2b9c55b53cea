// The region rule of the padded box and the field probe built on it.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/solver/solver_fixture.h"
#include "velmora/solver/field_probe.h"

namespace velmora::testing {
namespace {

class RegionTest : public SolverTest {
protected:
    void SetUp() override {
        SolverTest::SetUp();
        BoxScene box;
        box.nx = 3;
        box.ny = 4;
        box.nz = 5;
        box.layers = 2;
        buildScene(box);
    }
};

TEST_F(RegionTest, EdgesAndCornersBelongToTheFirstMatchingSlab) {
    const struct {
        int I, J, K;
        Region region;
        int a, b, c;
    } cases[] = {
        {-1, -1, -1, Region::pmlXLow, 1, 1, 1}, {-2, 5, 6, Region::pmlXLow, 0, 7, 8},
        {3, -2, -2, Region::pmlXHigh, 0, 0, 0}, {4, 5, 6, Region::pmlXHigh, 1, 7, 8},
        {0, -1, -1, Region::pmlZLow, 0, 1, 1},  {2, 5, -2, Region::pmlZLow, 2, 7, 0},
        {0, -1, 5, Region::pmlZHigh, 0, 1, 0},  {2, 5, 6, Region::pmlZHigh, 2, 7, 1},
        {0, -1, 0, Region::pmlYLow, 0, 1, 0},   {2, -2, 4, Region::pmlYLow, 2, 0, 4},
        {1, 4, 2, Region::pmlYHigh, 1, 0, 2},   {2, 5, 4, Region::pmlYHigh, 2, 1, 4},
        {0, 0, 0, Region::simSpace, 0, 0, 0},   {2, 3, 4, Region::simSpace, 2, 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.I << "," << c.J << "," << c.K);
        const CellOwner owner = ownerOfCell(c.I, c.J, c.K);
        EXPECT_EQ(owner.region, c.region);
        EXPECT_EQ(owner.a, c.a);
        EXPECT_EQ(owner.b, c.b);
        EXPECT_EQ(owner.c, c.c);
    }
}

TEST_F(RegionTest, ProbeReadsTheOwningSlabAtItsLocalIndex) {
    const int L = config.pmlLayers;
    fields.pmlXLow.Ezx[L - 1][L - 1][L - 1] = 1.5f;
    fields.pmlZLow.Ezy[0][L - 1][L - 1] = 2.5f;
    fields.pmlYLow.Ezx[0][L - 1][0] = 3.5f;
    fields.pmlXHigh.Ezy[1][0][8] = 4.5f;
    EXPECT_EQ(probeField(-1, -1, -1, E_z), 1.5);
    EXPECT_EQ(probeField(0, -1, -1, E_z), 2.5);
    EXPECT_EQ(probeField(0, -1, 0, E_z), 3.5);
    EXPECT_EQ(probeField(4, -2, 6, E_z), 4.5);
}

TEST_F(RegionTest, ProbeSumsSplitPartsPerComponentAndSquaresThemForMagnitudes) {
    PmlSlab& s = fields.pmlZHigh;
    s.Hxy[1][3][1] = 1.0f;
    s.Hxz[1][3][1] = -1.0f;
    EXPECT_EQ(probeField(1, 1, 6, H_x), 0.0);
    EXPECT_DOUBLE_EQ(probeField(1, 1, 6, H_total), std::sqrt(2.0));

    // Every part distinct: each component mode is the sum of exactly its two parts.
    float value = 1.0f;
    for (Grid3* part :
         {&s.Exy, &s.Exz, &s.Eyx, &s.Eyz, &s.Ezx, &s.Ezy, &s.Hxy, &s.Hxz, &s.Hyx, &s.Hyz, &s.Hzx, &s.Hzy}) {
        (*part)[2][0][0] = value;
        value *= 2.0f;
    }
    const double h[6] = {64, 128, 256, 512, 1024, 2048};
    const double e[6] = {1, 2, 4, 8, 16, 32};
    double hSquares = 0, eSquares = 0;
    for (int n = 0; n < 6; ++n) {
        hSquares += h[n] * h[n];
        eSquares += e[n] * e[n];
    }
    EXPECT_DOUBLE_EQ(probeField(2, -2, 5, H_total), std::sqrt(hSquares));
    EXPECT_EQ(probeField(2, -2, 5, H_x), 64 + 128);
    EXPECT_EQ(probeField(2, -2, 5, H_y), 256 + 512);
    EXPECT_EQ(probeField(2, -2, 5, H_z), 1024 + 2048);
    EXPECT_EQ(probeField(2, -2, 5, E_x), 1 + 2);
    EXPECT_EQ(probeField(2, -2, 5, E_y), 4 + 8);
    EXPECT_EQ(probeField(2, -2, 5, E_z), 16 + 32);
    EXPECT_DOUBLE_EQ(probeField(2, -2, 5, E_total), std::sqrt(eSquares));
    for (int mode : {-1, 8, 9, 1000}) EXPECT_EQ(probeField(2, -2, 5, mode), probeField(2, -2, 5, E_total)) << mode;
}

TEST_F(RegionTest, ProbeInSimSpaceReadsTheTotals) {
    fields.Ex[1][2][3] = 3.0f;
    fields.Ey[1][2][3] = 4.0f;
    fields.Hy[1][2][3] = -2.0f;
    EXPECT_EQ(probeField(1, 2, 3, E_total), 5.0);
    EXPECT_EQ(probeField(1, 2, 3, 9), 5.0);
    EXPECT_EQ(probeField(1, 2, 3, -1), 5.0);
    EXPECT_EQ(probeField(1, 2, 3, E_x), 3.0);
    EXPECT_EQ(probeField(1, 2, 3, E_y), 4.0);
    EXPECT_EQ(probeField(1, 2, 3, H_y), -2.0);
    EXPECT_EQ(probeField(1, 2, 3, H_total), 2.0);
    for (int z = 0; z < config.nz; ++z) {
        fields.Hx[2][1][z] = static_cast<float>(z + 1) * 0.25f;
        EXPECT_EQ(probeField(2, 1, z, H_x), (z + 1) * 0.25);
    }
}

}  // namespace
}  // namespace velmora::testing
