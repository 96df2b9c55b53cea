// Update coefficients of the material table from the final time step.
#include <gtest/gtest.h>

#include "velmora/config/configuration.h"
#include "velmora/driver/process_state.h"

namespace velmora {
namespace {

// Checks the electric and magnetic update coefficients that `fillMaterialCoefficients` derives
// from the shared `config` and `scene`. Setup clears the process state, writes the time step, the
// cell sizes and the material constants, and only then fills the table, so the tests just compare
// finished records. The state is cleared again afterwards, which keeps these values away from
// other tests.
class MaterialCoefficientsTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessState();
        config.dt = 9.5e-12f;
        config.dx = 0.01f;
        // Three different cell sizes, so a coefficient computed with the wrong axis can't match.
        config.dy = 0.005f;
        config.dz = 0.002f;
        // Records 0 and 1 get no values here; the tests expect free space and the conductor there.
        // Materials of the configuration start at 2.
        scene.materialTable.resize(4);
        scene.materialTable[2].epsilon = 4.0f;  // lossless dielectric
        scene.materialTable[3].epsilon = 2.5f;  // lossy
        scene.materialTable[3].sigma = 0.8f;
        fillMaterialCoefficients();
    }
    void TearDown() override { resetProcessState(); }

    const MaterialCoefficients& record(int index) const { return scene.materialTable[index]; }
};

TEST_F(MaterialCoefficientsTest, FreeSpaceAndConductorRecords) {
    const double dt = config.dt;
    const MaterialCoefficients& free = record(0);
    EXPECT_FLOAT_EQ(free.eCoefX, static_cast<float>(dt / (8.854187817620389e-12 * 0.01f)));
    EXPECT_FLOAT_EQ(free.eCoefZ, static_cast<float>(dt / (8.854187817620389e-12 * 0.002f)));
    EXPECT_EQ(free.eDecay, 1.0f);
    EXPECT_EQ(free.epsilon, 1.0f);
    EXPECT_EQ(free.sigma, 0.0f);
    // With the decay and the electric coefficients at 0, an update leaves no electric field in the
    // conductor.
    const MaterialCoefficients& conductor = record(1);
    EXPECT_EQ(conductor.eCoefX, 0.0f);
    EXPECT_EQ(conductor.eCoefY, 0.0f);
    EXPECT_EQ(conductor.eCoefZ, 0.0f);
    EXPECT_EQ(conductor.eDecay, 0.0f);
    EXPECT_EQ(conductor.epsilon, 0.0f);
    // Every record, the conductor's too, has the magnetic coefficients of its cell sizes.
    for (int index = 0; index < 4; ++index) {
        EXPECT_FLOAT_EQ(record(index).hCoefX, static_cast<float>(dt / (1.2566370614359173e-06 * 0.01f)));
        EXPECT_FLOAT_EQ(record(index).hCoefY, static_cast<float>(dt / (1.2566370614359173e-06 * 0.005f)));
        EXPECT_FLOAT_EQ(record(index).hCoefZ, static_cast<float>(dt / (1.2566370614359173e-06 * 0.002f)));
    }
}

TEST_F(MaterialCoefficientsTest, LosslessMaterialIsFreeSpaceDividedByEpsilon) {
    EXPECT_EQ(record(2).eDecay, 1.0f);
    EXPECT_FLOAT_EQ(record(2).eCoefX, record(0).eCoefX / 4.0f);
    EXPECT_FLOAT_EQ(record(2).eCoefY, record(0).eCoefY / 4.0f);
    EXPECT_FLOAT_EQ(record(2).eCoefZ, record(0).eCoefZ / 4.0f);
}

TEST_F(MaterialCoefficientsTest, LossyMaterialDecaysAndScalesByOnePlusA) {
    // The loss term is a = sigma * dt / (2 * eps0 * epsilon), here about 0.17. The decay (1 - a) /
    // (1 + a) is then about 0.71, and the electric coefficients shrink by the additional factor 1
    // + a.
    const double a = 0.8 * static_cast<double>(config.dt) / (2 * 8.854187817620389e-12 * 2.5);
    EXPECT_FLOAT_EQ(record(3).eDecay, static_cast<float>((1 - a) / (1 + a)));
    EXPECT_LT(record(3).eDecay, 1.0f);
    EXPECT_FLOAT_EQ(record(3).eCoefY, static_cast<float>(record(0).eCoefY / (2.5 * (1 + a))));
    EXPECT_EQ(record(3).epsilon, 2.5f);
    EXPECT_EQ(record(3).sigma, 0.8f);
}

}  // namespace
}  // namespace velmora
