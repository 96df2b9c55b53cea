// The SimSpace updates: curl terms, the neighbours beyond the faces read from the slabs,
// material handling, and runs without absorbing layers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/solver/solver_fixture.h"
#include "velmora/solver/field_probe.h"
#include "velmora/solver/solver_operations.h"

namespace velmora::testing {
namespace {

using SimUpdateTest = SolverTest;

std::vector<float> copyOf(const Grid3& grid) { return {grid.values, grid.values + grid.size()}; }

void fillWith(Grid3& grid, float value) {
    for (std::size_t n = 0; n < grid.size(); ++n) grid.values[n] = value;
}

void updateSimMagnetic() {
    reference::updateSimHx();
    reference::updateSimHy();
    reference::updateSimHz();
}

void updateSimElectric() {
    reference::updateSimEx();
    reference::updateSimEy();
    reference::updateSimEz();
}

TEST_F(SimUpdateTest, UniformElectricFieldLeavesMagneticFieldUnchanged) {
    // Also for the cells on the last index, whose neighbours are the sums of slab parts,
    // and for boxes one cell thick, where every cell is a last-index cell.
    const int shapes[][3] = {{3, 4, 5}, {1, 1, 1}, {1, 3, 2}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(::testing::Message() << shape[0] << "x" << shape[1] << "x" << shape[2]);
        resetProcessState();
        BoxScene box;
        box.nx = shape[0];
        box.ny = shape[1];
        box.nz = shape[2];
        buildScene(box);
        for (Grid3* e : {&fields.Ex, &fields.Ey, &fields.Ez}) fillWith(*e, 0.75f);
        for (PmlSlab* s : {&fields.pmlXHigh, &fields.pmlYHigh, &fields.pmlZHigh}) {
            for (Grid3* part : {&s->Exy, &s->Eyx, &s->Ezx}) fillWith(*part, 0.5f);
            for (Grid3* part : {&s->Exz, &s->Eyz, &s->Ezy}) fillWith(*part, 0.25f);
        }
        int n = 0;
        for (Grid3* h : {&fields.Hx, &fields.Hy, &fields.Hz})
            for (std::size_t c = 0; c < h->size(); ++c) h->values[c] = 0.125f * static_cast<float>(++n);
        const std::vector<float> hx = copyOf(fields.Hx), hy = copyOf(fields.Hy), hz = copyOf(fields.Hz);
        updateSimMagnetic();
        EXPECT_EQ(copyOf(fields.Hx), hx);
        EXPECT_EQ(copyOf(fields.Hy), hy);
        EXPECT_EQ(copyOf(fields.Hz), hz);
    }
}

// Which SimSpace value changes, and by how much, when one slab part next to a face holds v.
struct FaceNeighbour {
    const char* name;
    Grid3 PmlSlab::*part;
    PmlSlab* slab;
    int a, b, c;
    Grid3* changed;
    int i, j, k;
    float MaterialCoefficients::*coefficient;
    double sign;
};

TEST_F(SimUpdateTest, ElectricPartsBeyondTheHighFacesReachOnlyTheLastMagneticCell) {
    BoxScene box;
    box.nx = 3;
    box.ny = 4;
    box.nz = 5;
    buildScene(box);
    const int L = config.pmlLayers;
    using M = MaterialCoefficients;
    const FaceNeighbour cases[] = {
        {"Ezx for Hx", &PmlSlab::Ezx, &fields.pmlYHigh, 1, 0, 3, &fields.Hx, 1, 3, 3, &M::hCoefY, -1},
        {"Ezy for Hx", &PmlSlab::Ezy, &fields.pmlYHigh, 1, 0, 3, &fields.Hx, 1, 3, 3, &M::hCoefY, -1},
        {"Eyx for Hx", &PmlSlab::Eyx, &fields.pmlZHigh, 1, 2 + L, 0, &fields.Hx, 1, 2, 4, &M::hCoefZ, +1},
        {"Eyz for Hx", &PmlSlab::Eyz, &fields.pmlZHigh, 0, 3 + L, 0, &fields.Hx, 0, 3, 4, &M::hCoefZ, +1},
        {"Ezx for Hy", &PmlSlab::Ezx, &fields.pmlXHigh, 0, 2 + L, 3 + L, &fields.Hy, 2, 2, 3, &M::hCoefX, +1},
        {"Ezy for Hy", &PmlSlab::Ezy, &fields.pmlXHigh, 0, 0 + L, 4 + L, &fields.Hy, 2, 0, 4, &M::hCoefX, +1},
        {"Exy for Hy", &PmlSlab::Exy, &fields.pmlZHigh, 1, 2 + L, 0, &fields.Hy, 1, 2, 4, &M::hCoefZ, -1},
        {"Exz for Hy", &PmlSlab::Exz, &fields.pmlZHigh, 2, 1 + L, 0, &fields.Hy, 2, 1, 4, &M::hCoefZ, -1},
        {"Exy for Hz", &PmlSlab::Exy, &fields.pmlYHigh, 1, 0, 3, &fields.Hz, 1, 3, 3, &M::hCoefY, +1},
        {"Exz for Hz", &PmlSlab::Exz, &fields.pmlYHigh, 2, 0, 0, &fields.Hz, 2, 3, 0, &M::hCoefY, +1},
        {"Eyx for Hz", &PmlSlab::Eyx, &fields.pmlXHigh, 0, 2 + L, 3 + L, &fields.Hz, 2, 2, 3, &M::hCoefX, -1},
        {"Eyz for Hz", &PmlSlab::Eyz, &fields.pmlXHigh, 0, 3 + L, 0 + L, &fields.Hz, 2, 3, 0, &M::hCoefX, -1},
    };
    const float v = 0.3f;
    for (const FaceNeighbour& c : cases) {
        SCOPED_TRACE(c.name);
        clearFields();
        (c.slab->*c.part)[c.a][c.b][c.c] = v;
        updateSimMagnetic();
        const double coefficient = scene.materialTable[0].*c.coefficient;
        for (Grid3* h : {&fields.Hx, &fields.Hy, &fields.Hz})
            for (int i = 0; i < config.nx; ++i)
                for (int j = 0; j < config.ny; ++j)
                    for (int k = 0; k < config.nz; ++k) {
                        const bool target = h == c.changed && i == c.i && j == c.j && k == c.k;
                        const float expected = target ? static_cast<float>(c.sign * (v * coefficient)) : 0.0f;
                        ASSERT_EQ((*h)[i][j][k], expected) << i << "," << j << "," << k;
                    }
    }
}

TEST_F(SimUpdateTest, MagneticPartsBelowTheLowFacesReachOnlyTheFirstElectricCell) {
    BoxScene box;
    box.nx = 3;
    box.ny = 4;
    box.nz = 5;
    buildScene(box);
    const int L = config.pmlLayers;
    using M = MaterialCoefficients;
    // Ex: C1 = (Hz - Hz(j-1)) eCoefY, C2 = (Hy - Hy(k-1)) eCoefZ; E' = E + C1 - C2.
    const FaceNeighbour cases[] = {
        {"Hzx for Ex", &PmlSlab::Hzx, &fields.pmlYLow, 1, L - 1, 3, &fields.Ex, 1, 0, 3, &M::eCoefY, -1},
        {"Hzy for Ex", &PmlSlab::Hzy, &fields.pmlYLow, 2, L - 1, 0, &fields.Ex, 2, 0, 0, &M::eCoefY, -1},
        {"Hyx for Ex", &PmlSlab::Hyx, &fields.pmlZLow, 1, 2 + L, L - 1, &fields.Ex, 1, 2, 0, &M::eCoefZ, +1},
        {"Hyz for Ex", &PmlSlab::Hyz, &fields.pmlZLow, 0, 3 + L, L - 1, &fields.Ex, 0, 3, 0, &M::eCoefZ, +1},
        {"Hxy for Ey", &PmlSlab::Hxy, &fields.pmlZLow, 1, 2 + L, L - 1, &fields.Ey, 1, 2, 0, &M::eCoefZ, -1},
        {"Hxz for Ey", &PmlSlab::Hxz, &fields.pmlZLow, 2, 0 + L, L - 1, &fields.Ey, 2, 0, 0, &M::eCoefZ, -1},
        {"Hzx for Ey", &PmlSlab::Hzx, &fields.pmlXLow, L - 1, 2 + L, 3 + L, &fields.Ey, 0, 2, 3, &M::eCoefX, +1},
        {"Hzy for Ey", &PmlSlab::Hzy, &fields.pmlXLow, L - 1, 3 + L, 4 + L, &fields.Ey, 0, 3, 4, &M::eCoefX, +1},
        {"Hyx for Ez", &PmlSlab::Hyx, &fields.pmlXLow, L - 1, 2 + L, 3 + L, &fields.Ez, 0, 2, 3, &M::eCoefX, -1},
        {"Hyz for Ez", &PmlSlab::Hyz, &fields.pmlXLow, L - 1, 0 + L, 0 + L, &fields.Ez, 0, 0, 0, &M::eCoefX, -1},
        {"Hxy for Ez", &PmlSlab::Hxy, &fields.pmlYLow, 1, L - 1, 3, &fields.Ez, 1, 0, 3, &M::eCoefY, +1},
        {"Hxz for Ez", &PmlSlab::Hxz, &fields.pmlYLow, 2, L - 1, 4, &fields.Ez, 2, 0, 4, &M::eCoefY, +1},
    };
    const float v = 0.3f;
    for (const FaceNeighbour& c : cases) {
        SCOPED_TRACE(c.name);
        clearFields();
        (c.slab->*c.part)[c.a][c.b][c.c] = v;
        updateSimElectric();
        const double coefficient = scene.materialTable[0].*c.coefficient;
        for (Grid3* e : {&fields.Ex, &fields.Ey, &fields.Ez})
            for (int i = 0; i < config.nx; ++i)
                for (int j = 0; j < config.ny; ++j)
                    for (int k = 0; k < config.nz; ++k) {
                        const bool target = e == c.changed && i == c.i && j == c.j && k == c.k;
                        const float expected = target ? static_cast<float>(c.sign * (v * coefficient)) : 0.0f;
                        ASSERT_EQ((*e)[i][j][k], expected) << i << "," << j << "," << k;
                    }
    }
}

TEST_F(SimUpdateTest, MaterialDecidesTheElectricUpdate) {
    // With the same magnetic value everywhere the curl vanishes: free space keeps its
    // value exactly, a lossy material decays by eDecay per step, a perfect conductor
    // reads 0 whatever was written into it.
    BoxScene box;
    box.nx = 3;
    box.ny = 4;
    box.nz = 5;
    box.materials = {{2.0f, 0.05f}};
    allocateScene(box);
    paintMaterial(1, 0, 0, 1, 3, 4, 2);  // plane i = 1 lossy
    paintMaterial(2, 0, 0, 2, 3, 4, 1);  // plane i = 2 perfect conductor
    finishSetUp();
    for (Grid3* h : {&fields.Hx, &fields.Hy, &fields.Hz}) fillWith(*h, 0.5f);
    for (PmlSlab* s : {&fields.pmlXLow, &fields.pmlYLow, &fields.pmlZLow})
        for (Grid3* part : {&s->Hxy, &s->Hxz, &s->Hyx, &s->Hyz, &s->Hzx, &s->Hzy}) fillWith(*part, 0.25f);
    const double decay = scene.materialTable[2].eDecay;
    ASSERT_LT(decay, 1.0);
    ASSERT_GT(decay, 0.0);
    float lossy = 1.0f;
    for (Grid3* e : {&fields.Ex, &fields.Ey, &fields.Ez}) fillWith(*e, 1.0f);
    for (int step = 0; step < 20; ++step) {
        for (Grid3* e : {&fields.Ex, &fields.Ey, &fields.Ez})
            for (int j = 0; j < config.ny; ++j)
                for (int k = 0; k < config.nz; ++k) (*e)[2][j][k] = 9.0f;  // imposed into the conductor
        updateSimElectric();
        lossy = static_cast<float>(decay * lossy);
        for (Grid3* e : {&fields.Ex, &fields.Ey, &fields.Ez})
            for (int j = 0; j < config.ny; ++j)
                for (int k = 0; k < config.nz; ++k) {
                    ASSERT_EQ((*e)[0][j][k], 1.0f);
                    ASSERT_EQ((*e)[1][j][k], lossy);
                    ASSERT_EQ((*e)[2][j][k], 0.0f);
                }
    }
}

TEST_F(SimUpdateTest, WithoutLayersTheNeighboursBelowTheLowFacesReadZero) {
    BoxScene box;
    box.nx = 3;
    box.ny = 4;
    box.nz = 5;
    box.layers = 0;
    buildScene(box);
    // Each value sits on index 0 of two directions; the neighbours below those faces
    // would be slab values, and without layers they are the wall.
    fields.Hz[0][0][2] = 0.5f;
    fields.Hy[0][3][0] = 0.25f;
    fields.Hx[2][0][0] = 0.75f;
    updateSimElectric();
    const MaterialCoefficients& m = scene.materialTable[0];
    EXPECT_EQ(fields.Ex[0][0][2], static_cast<float>(0.5 * m.eCoefY));      // Hz(0, -1, 2)
    EXPECT_EQ(fields.Ey[0][0][2], static_cast<float>(-(0.5 * m.eCoefX)));   // Hz(-1, 0, 2)
    EXPECT_EQ(fields.Ez[0][3][0], static_cast<float>(0.25 * m.eCoefX));     // Hy(-1, 3, 0)
    EXPECT_EQ(fields.Ex[0][3][0], static_cast<float>(-(0.25 * m.eCoefZ)));  // Hy(0, 3, -1)
    EXPECT_EQ(fields.Ey[2][0][0], static_cast<float>(0.75 * m.eCoefZ));     // Hx(2, 0, -1)
    EXPECT_EQ(fields.Ez[2][0][0], static_cast<float>(-(0.75 * m.eCoefY)));  // Hx(2, -1, 0)
}

}  // namespace
}  // namespace velmora::testing
