#pragma once
// A small scene set up in-process, for the tests of the time loop and the output files:
// free space, cubic cells of 1 cm, dt at 0.99 of the Courant limit, all 174 grids.
#include <gtest/gtest.h>

#include <cmath>

#include "velmora/config/configuration.h"
#include "velmora/driver/process_state.h"
#include "velmora/solver/field_storage.h"
#include "velmora/solver/run_setup.h"

namespace velmora::testing {

class SmallRun : public ::testing::Test {
protected:
    void SetUp() override { resetProcessState(); }
    void TearDown() override { resetProcessState(); }

    // Builds the scene and storage for an nx x ny x nz free-space box with L layers.
    void build(int nx, int ny, int nz, int layers) {
        config.nx = nx;
        config.ny = ny;
        config.nz = nz;
        config.pmlLayers = layers;
        config.dx = config.dy = config.dz = 0.01f;
        config.maxConductivity = 20.0f;
        config.maxStretching = 1.0f;
        config.stretchingExponent = 2;
        config.courantLimit = static_cast<float>(1.0 / (299792458.0 * std::sqrt(3.0 / (0.01 * 0.01))));
        config.dt = 0.99f * config.courantLimit;
        config.receiverDivider = 1;
        config.snapshotDivider = 1;
        config.snapshotPlane = 3;
        config.snapshotMode = E_total;
        scene.materialTable.assign(2, MaterialCoefficients{});
        fillMaterialCoefficients();
        scene.materialGrid = allocateIndexGrid3(nx, ny, nz, fieldStorageTally);
        setUpRun();
    }
};

}  // namespace velmora::testing
