// Materials and graded coefficients of the absorbing slabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/solver/solver_fixture.h"
#include "velmora/solver/slab_geometry.h"

namespace velmora::testing {
namespace {

using LayerSetupTest = SolverTest;

// The coefficient grids of one direction at a slab cell.
struct Coefficients {
    // The magnetic stretch is not among these copies; the staggered test reads it from the slab
    // itself.
    float sigma, sigmaStar, stretch;
};

// Needs a cell that lies in a slab: o.slab is dereferenced unchecked, so callers that walk the
// whole box skip SimSpace cells first. Directions 0, 1 and 2 are x, y and z, and any other value
// reads the z grids.
Coefficients coefficientsAt(const CellOwner& o, int direction) {
    const PmlSlab& s = *o.slab;
    switch (direction) {
        case 0: return {s.sigmaX[o.a][o.b][o.c], s.sigmaStarX[o.a][o.b][o.c], s.stretchX[o.a][o.b][o.c]};
        case 1: return {s.sigmaY[o.a][o.b][o.c], s.sigmaStarY[o.a][o.b][o.c], s.stretchY[o.a][o.b][o.c]};
        default: return {s.sigmaZ[o.a][o.b][o.c], s.sigmaStarZ[o.a][o.b][o.c], s.stretchZ[o.a][o.b][o.c]};
    }
}

// Layer distance along one direction: 0 inside the SimSpace span, 1 next to it, L outermost.
int layerDistance(int X, int N) { return X < 0 ? -X : X >= N ? X - N + 1 : 0; }

TEST_F(LayerSetupTest, OneLayerHoldsTheEdgeValuesAlongExactlyTheDirectionsOutsideSimSpace) {
    BoxScene box;
    // Three different extents make a mix-up of two axes show as a wrong layer distance.
    box.nx = 2;
    box.ny = 3;
    box.nz = 4;
    box.layers = 1;
    box.maxConductivity = 5.0f;
    box.maxStretching = 2.0f;
    box.stretchingExponent = 3;
    buildScene(box);
    // With one layer the only distance is n = L, so each profile is at its end: conductivity 5,
    // stretch 1 + 2 * 1^3 = 3. The product is formed in double and rounded once to float, and the
    // checks below compare it exactly.
    const float edgeStar = static_cast<float>(mu0 / eps0 * 5.0);
    int gradedCorner = 0;
    forEachCell([&](int I, int J, int K) {
        const CellOwner o = ownerOfCell(I, J, K);
        if (o.slab == nullptr) return;
        // For nx = 2, I = -1 and I = 2 both give distance 1, while I = 0 and I = 1 give 0.
        const int outside[3] = {layerDistance(I, config.nx), layerDistance(J, config.ny), layerDistance(K, config.nz)};
        if (outside[0] && outside[1] && outside[2]) ++gradedCorner;
        for (int d = 0; d < 3; ++d) {
            SCOPED_TRACE(::testing::Message() << I << "," << J << "," << K << " direction " << d);
            const Coefficients c = coefficientsAt(o, d);
            // Being in a slab is not enough for grading: an x-slab cell with J and K inside their
            // spans is graded along x only and keeps conductivity 0 and stretch 1 along y and z.
            if (outside[d]) {
                EXPECT_EQ(c.sigma, 5.0f);
                EXPECT_EQ(c.sigmaStar, edgeStar);
                EXPECT_EQ(c.stretch, 3.0f);
            } else {
                EXPECT_EQ(c.sigma, 0.0f);
                EXPECT_EQ(c.sigmaStar, 0.0f);
                EXPECT_EQ(c.stretch, 1.0f);
            }
        }
    });
    EXPECT_EQ(gradedCorner, 8);  // the eight corner cells, all in the x-slabs
}

// Layer n is sampled at depth n itself. The first layer therefore has 10 sin^2(pi/8) = 1.464; a
// sample half a cell further in would give 10 sin^2(pi/16) = 0.381 and fail.
TEST_F(LayerSetupTest, ProfilesRiseFromTheLayerNextToSimSpaceWithoutHalfCellShift) {
    BoxScene box;
    box.nx = box.ny = box.nz = 3;
    box.layers = 4;
    box.maxConductivity = 10.0f;
    box.maxStretching = 3.0f;
    box.stretchingExponent = 2;
    buildScene(box);
    // n = 1..4: 10 sin^2(n pi/8) and 1 + 3 (n/4)^2.
    const double sigma[5] = {0, 1.4644660940672622, 5.0, 8.535533905932738, 10.0};
    // For n = 3 this is 1 + 3 * 9/16 = 2.6875. Entry 0 holds the ungraded value and lets n index
    // the table directly; the loop starts at 1.
    const double stretch[5] = {1, 1.1875, 1.75, 2.6875, 4.0};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        // Low and high slab of every orientation, at the middle of the other directions.
        const CellOwner cells[] = {ownerOfCell(-n, 1, 1),    ownerOfCell(2 + n, 1, 1), ownerOfCell(1, -n, 1),
                                   ownerOfCell(1, 2 + n, 1), ownerOfCell(1, 1, -n),    ownerOfCell(1, 1, 2 + n)};
        // Must keep the order of the cells above: a low and a high cell for x, then y, then z. On
        // the high side 2 + n runs from 3, the first index past the span, to 6, the outermost
        // layer.
        const int direction[] = {0, 0, 1, 1, 2, 2};
        for (int s = 0; s < 6; ++s) {
            const Coefficients c = coefficientsAt(cells[s], direction[s]);
            EXPECT_FLOAT_EQ(c.sigma, static_cast<float>(sigma[n]));
            EXPECT_FLOAT_EQ(c.sigmaStar, static_cast<float>(mu0 / eps0 * sigma[n]));
            EXPECT_FLOAT_EQ(c.stretch, static_cast<float>(stretch[n]));
        }
    }
    // The edge strip of an x-slab is graded along y with the layer distance of J.
    EXPECT_FLOAT_EQ(coefficientsAt(ownerOfCell(-1, -3, 1), 1).sigma, static_cast<float>(sigma[3]));
    // The same cell is only one layer out along x, so its two directions take different points of
    // the profile.
    EXPECT_FLOAT_EQ(coefficientsAt(ownerOfCell(-1, -3, 1), 0).sigma, static_cast<float>(sigma[1]));
    // Here J = 5 is at distance 5 - 3 + 1 = 3 and K = 6 at distance 4; the y stretch must follow
    // J.
    EXPECT_FLOAT_EQ(coefficientsAt(ownerOfCell(1, 5, 6), 1).stretch, static_cast<float>(stretch[3]));
}

TEST_F(LayerSetupTest, SettingsAndMaterialsShapeTheProfiles) {
    const struct {
        const char* name;
        float maxConductivity, maxStretching;
        int exponent;
        double sigmaNear, sigmaFar, stretchNear, stretchFar;  // n = 1 and n = L = 4
    } cases[] = {
        {"no conductivity", 0.0f, 3.0f, 2, 0.0, 0.0, 1.1875, 4.0},
        {"no stretching", 10.0f, 0.0f, 2, 1.4644660940672622, 10.0, 1.0, 1.0},
        {"negative exponent", 10.0f, 3.0f, -1, 1.4644660940672622, 10.0, 13.0, 4.0},
    };
    // The negative exponent turns the stretch profile round: at n = 1 it is 1 + 3 * (1/4)^-1 = 13,
    // and at n = 4 it has come down to 1 + 3 = 4. The conductivity does not depend on the
    // exponent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetProcessState();
        BoxScene box;
        box.nx = box.ny = box.nz = 3;
        box.layers = 4;
        box.maxConductivity = c.maxConductivity;
        box.maxStretching = c.maxStretching;
        box.stretchingExponent = c.exponent;
        buildScene(box);
        const Coefficients near = coefficientsAt(ownerOfCell(1, -1, 1), 1);
        const Coefficients far = coefficientsAt(ownerOfCell(1, -4, 1), 1);
        EXPECT_FLOAT_EQ(near.sigma, static_cast<float>(c.sigmaNear));
        EXPECT_FLOAT_EQ(far.sigma, static_cast<float>(c.sigmaFar));
        EXPECT_FLOAT_EQ(near.stretch, static_cast<float>(c.stretchNear));
        EXPECT_FLOAT_EQ(far.stretch, static_cast<float>(c.stretchFar));
        // Everywhere in the layers the same holds for zero settings.
        forEachCell([&](int I, int J, int K) {
            const CellOwner o = ownerOfCell(I, J, K);
            if (o.slab == nullptr) return;
            for (int d = 0; d < 3; ++d) {
                const Coefficients v = coefficientsAt(o, d);
                if (c.maxConductivity == 0.0f) {
                    // A failed ASSERT returns from the lambda for this cell only, not from the
                    // test.
                    ASSERT_EQ(v.sigma + v.sigmaStar, 0.0f);
                }
                if (c.maxStretching == 0.0f) {
                    ASSERT_EQ(v.stretch, 1.0f);
                }
            }
        });
    }
}

TEST_F(LayerSetupTest, StaggeredGradingTakesEachPartAtItsOwnDepth) {
    // 4 layers, 10 S/m, stretching 3, exponent 2: at depth x cells, 10 sin^2(x pi/8) and
    // 1 + 3 (x/4)^2. Electric parts at depths n (low side) and n-1 (high side), magnetic
    // parts at n-1/2 on both sides; the electric part at depth 0 is not in the layer.
    auto sigma = [](double x) { return 10.0 * std::pow(std::sin(x * 3.141592653589793 / 8.0), 2); };
    // Used for exponent 2 only; the expected values for exponent -1 are written out in the checks.
    auto stretch = [](double x) { return 1.0 + 3.0 * (x / 4.0) * (x / 4.0); };
    for (int exponent : {2, -1}) {
        SCOPED_TRACE(exponent);
        resetProcessState();
        BoxScene box;
        box.nx = box.ny = box.nz = 3;
        box.layers = 4;
        box.maxConductivity = 10.0f;
        box.maxStretching = 3.0f;
        box.stretchingExponent = exponent;
        box.grading = LayerGrading::staggered;
        buildScene(box);
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(n);
            const CellOwner low[] = {ownerOfCell(-n, 1, 1), ownerOfCell(1, -n, 1), ownerOfCell(1, 1, -n)};
            const CellOwner high[] = {ownerOfCell(2 + n, 1, 1), ownerOfCell(1, 2 + n, 1), ownerOfCell(1, 1, 2 + n)};
            for (int d = 0; d < 3; ++d) {
                for (const bool highSide : {false, true}) {
                    const CellOwner& o = highSide ? high[d] : low[d];
                    // In the first high layer, n = 1, the electric depth is 0 and the magnetic one
                    // 0.5. In the outermost, n = 4, they are 3 and 3.5, so only the low side
                    // reaches the full 10 S/m, at electric depth 4.
                    const double electric = highSide ? n - 1 : n, magnetic = n - 0.5;
                    const Coefficients c = coefficientsAt(o, d);
                    const float* starStretch[3] = {&o.slab->stretchStarX[o.a][o.b][o.c],
                                                   &o.slab->stretchStarY[o.a][o.b][o.c],
                                                   &o.slab->stretchStarZ[o.a][o.b][o.c]};
                    // The tolerance is absolute and about ten float steps wide at the largest
                    // value, 10.
                    EXPECT_NEAR(c.sigma, sigma(electric), 1e-5);
                    EXPECT_FLOAT_EQ(c.sigmaStar, static_cast<float>(mu0 / eps0 * sigma(magnetic)));
                    if (exponent > 0) {
                        EXPECT_FLOAT_EQ(c.stretch, static_cast<float>(stretch(electric)));
                        EXPECT_FLOAT_EQ(*starStretch[d], static_cast<float>(stretch(magnetic)));
                    } else {
                        // 1 + 3 * 4/x: largest next to SimSpace, 1 on the inner face.
                        EXPECT_FLOAT_EQ(c.stretch, electric == 0 ? 1.0f : static_cast<float>(1.0 + 12.0 / electric));
                        // The magnetic depth is at least 0.5, so it needs no case for zero as the
                        // electric one does: n = 1 gives 1 + 12/0.5 = 25.
                        EXPECT_FLOAT_EQ(*starStretch[d], static_cast<float>(1.0 + 12.0 / magnetic));
                    }
                }
            }
        }
    }
}

TEST_F(LayerSetupTest, MagneticStretchHasStorageOfItsOwnOnlyWhenStaggered) {
    BoxScene box;
    box.layers = 2;
    box.maxStretching = 1.0f;
    buildScene(box);
    // Taken before the reset, because the final check compares the totals of two separate builds.
    // The box keeps its other settings, so the totals may differ only by the added grids.
    const std::int64_t cellTally = fieldStorageTally.bytes;
    for (const PmlSlab* s : {&fields.pmlXLow, &fields.pmlZHigh, &fields.pmlYHigh}) {
        EXPECT_EQ(s->stretchStarX.values, s->stretchX.values);
        EXPECT_EQ(s->stretchStarY.values, s->stretchY.values);
        EXPECT_EQ(s->stretchStarZ.values, s->stretchZ.values);
    }
    resetProcessState();
    box.grading = LayerGrading::staggered;
    buildScene(box);
    // Looks at a single grid; the byte count below covers the other slabs and directions.
    EXPECT_NE(fields.pmlXLow.stretchStarX.values, fields.pmlXLow.stretchX.values);
    // 18 more grids of the H extents: 3 per slab.
    std::int64_t extra = 0;
    for (const SlabGeometry& g : slabGeometries()) extra += 3 * grid3Bytes(g.hExtent.x, g.hExtent.y, g.hExtent.z);
    EXPECT_EQ(fieldStorageTally.bytes, cellTally + extra);
}

// The layer stretches its coordinate alike in every material (the electric update
// scales the conductivity by the permittivity instead), so a dielectric in front of a
// face gets the free-space coefficients.
TEST_F(LayerSetupTest, LayerCoefficientsAreTheSameInEveryMaterial) {
    BoxScene box;
    box.nx = box.ny = box.nz = 4;
    box.layers = 3;
    box.maxConductivity = 2.0f;
    box.materials = {{4.0f, 0.0f}};
    // The painting has to come between allocation and finishSetUp, since the layer cells take
    // their material from the SimSpace cells.
    allocateScene(box);
    paintMaterial(0, 0, 0, 0, 3, 3, 2);  // the face I = 0 is permittivity 4
    finishSetUp();
    for (int n = 1; n <= 3; ++n) {
        // Both cells are n layers out, one beyond the dielectric face I = 0 and one beyond the
        // free-space face I = 3, so their x coefficients can be compared directly.
        const CellOwner dielectric = ownerOfCell(-n, 1, 2);
        const CellOwner freeSpace = ownerOfCell(3 + n, 1, 2);
        const Coefficients d = coefficientsAt(dielectric, 0), f = coefficientsAt(freeSpace, 0);
        // Without this the comparison could pass with free space on both sides.
        EXPECT_EQ(dielectric.slab->material[dielectric.a][dielectric.b][dielectric.c], 2);
        EXPECT_EQ(d.sigma, f.sigma);
        EXPECT_EQ(d.sigmaStar, f.sigmaStar);
        EXPECT_EQ(d.stretch, f.stretch);
        // Rules out that the values agree merely because the layer is ungraded.
        EXPECT_GT(d.sigmaStar, 0.0f);
    }
}

TEST_F(LayerSetupTest, LayerCellsCarryTheMaterialOfTheNearestSimSpaceCell) {
    BoxScene box;
    box.nx = 2;
    box.ny = 3;
    box.nz = 4;
    box.layers = 2;
    // One entry for each of the 2 * 3 * 4 cells. All have the same properties, so only the code
    // tells which cell a layer cell copied.
    box.materials.assign(24, {1.0f, 0.0f});
    allocateScene(box);
    // A different code for every cell, starting at 2, the code of the first entry in
    // box.materials. The last cell (1, 2, 3) gets 2 + 12 + 8 + 3 = 25.
    auto code = [](int i, int j, int k) { return static_cast<std::uint16_t>(2 + i * 12 + j * 4 + k); };
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 4; ++k) scene.materialGrid[i][j][k] = code(i, j, k);
    finishSetUp();
    forEachCell([&](int I, int J, int K) {
        const CellOwner o = ownerOfCell(I, J, K);
        if (o.slab == nullptr) return;
        // Clamping each index to its span gives the nearest cell, also at edges and corners: (-2,
        // 4, 1) maps to (0, 2, 1), code 2 + 0 + 8 + 1 = 11.
        EXPECT_EQ(o.slab->material[o.a][o.b][o.c], code(std::clamp(I, 0, 1), std::clamp(J, 0, 2), std::clamp(K, 0, 3)))
            << I << "," << J << "," << K;
    });
}

}  // namespace
}  // namespace velmora::testing
