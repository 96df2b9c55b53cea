#pragma once
// A small scene for the solver tests, built directly in the process-wide configuration
// and storage (the configuration reader is not involved); every test starts and ends
// with the process state reset.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/config/layer_grading.h"
#include "velmora/driver/process_state.h"
#include "velmora/solver/field_regions.h"
#include "velmora/solver/field_storage.h"

namespace velmora::testing {

struct BoxScene {
    int nx = 4, ny = 4, nz = 4;
    int layers = 2;
    float cellSize = 1e-3f;  // dx = dy = dz
    float courantFraction = 0.99f;
    float maxConductivity = 0.0f;
    float maxStretching = 0.0f;
    int stretchingExponent = 2;
    LayerGrading grading = LayerGrading::cell;
    // epsilon and sigma of the materials 2, 3, ...
    std::vector<std::pair<float, float>> materials;
};

// Sets the configuration and the layer grading for the scene (dt at the given fraction
// of the Courant limit), fills the material table and allocates materialGrid: the state
// after the configuration is read, before the set-up.
void allocateScene(const BoxScene& box);

// Paints material index `material` into the SimSpace cells of the inclusive box.
void paintMaterial(int x1, int y1, int z1, int x2, int y2, int z2, std::uint16_t material);

// The run's set-up (setUpRun): storage, materials into the layers, layer coefficients,
// the fast step's plan.
void finishSetUp();

// allocateScene then finishSetUp.
void buildScene(const BoxScene& box);

// Calls visit(I, J, K) for every cell of the padded box.
void forEachCell(const std::function<void(int, int, int)>& visit);

// Writes `value` as the component's value at a cell: into the SimSpace total, or into
// one of the two split parts of the owning slab (the other part is set to 0).
void setComponent(Component component, int I, int J, int K, float value, bool secondPart = false);

// Sets every field value of SimSpace and of the slabs (parts and integrals) to 0.
void clearFields();

// True when no grid value of the catalogue (fields, integrals, coefficients) is NaN or
// infinite.
bool allFinite();

// A hard point source with a Gaussian pulse exp(-(n - center)^2 / (2 width^2)) in time
// steps n, written into one SimSpace electric component before a step as the driver
// does: the value replaces the field while it exceeds 1e-4 of the peak, and after that
// the cell evolves freely.
struct GaussianSource {
    Component component = Component::Ez;
    int x = 0, y = 0, z = 0;
    double center = 40.0, width = 8.0;
    double value(int step) const;
    void impose(int step) const;
};

// Runs `steps` full time steps from step `first` on, imposing the source before each.
void runSteps(const GaussianSource& source, int first, int steps);

class SolverTest : public ::testing::Test {
protected:
    void SetUp() override { resetProcessState(); }
    void TearDown() override { resetProcessState(); }
};

}  // namespace velmora::testing
