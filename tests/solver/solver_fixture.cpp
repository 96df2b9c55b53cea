/*
 * Turns a BoxScene into the process-wide configuration, material table and storage that the solver
 * reads, then lets tests write fields, step the solver and check the result. The order is
 * allocateScene, any paintMaterial calls, then finishSetUp; buildScene does the two ends when
 * nothing is painted. The helpers share this state, so one scene exists at a time.
 */
#include "tests/solver/solver_fixture.h"

#include <cmath>

#include "velmora/solver/run_setup.h"
#include "velmora/solver/solver_operations.h"

namespace velmora::testing {

void allocateScene(const BoxScene& box) {
    config.nx = box.nx;
    config.ny = box.ny;
    config.nz = box.nz;
    config.dx = config.dy = config.dz = box.cellSize;
    config.pmlLayers = box.layers;
    config.maxConductivity = box.maxConductivity;
    config.maxStretching = box.maxStretching;
    config.stretchingExponent = box.stretchingExponent;
    layerGrading.grading = box.grading;
    const double d = box.cellSize;
    // For cubic cells this equals cellSize / (speedOfLight * sqrt(3)), so halving the cell halves
    // dt.
    config.courantLimit = static_cast<float>(1.0 / (speedOfLight * std::sqrt(3.0 / (d * d))));
    config.dt = static_cast<float>(box.courantFraction * static_cast<double>(config.courantLimit));
    config.materialCount = static_cast<int>(box.materials.size());
    // The scene's materials start at index 2, so the table is two entries longer than
    // materialCount: three materials give five entries.
    scene.materialTable.assign(box.materials.size() + 2, MaterialCoefficients{});
    for (std::size_t k = 0; k < box.materials.size(); ++k) {
        scene.materialTable[k + 2].epsilon = box.materials[k].first;
        scene.materialTable[k + 2].sigma = box.materials[k].second;
    }
    fillMaterialCoefficients();
    scene.materialGrid = allocateIndexGrid3(box.nx, box.ny, box.nz, fieldStorageTally);
}

// Needs the grid from allocateScene and must come before finishSetUp, which carries the materials
// into the layers. An upper bound below its lower one paints nothing.
void paintMaterial(int x1, int y1, int z1, int x2, int y2, int z2, std::uint16_t material) {
    for (int x = x1; x <= x2; ++x)
        for (int y = y1; y <= y2; ++y)
            for (int z = z1; z <= z2; ++z) scene.materialGrid[x][y][z] = material;
}

void finishSetUp() { setUpRun(); }

void buildScene(const BoxScene& box) {
    allocateScene(box);
    finishSetUp();
}

void forEachCell(const std::function<void(int, int, int)>& visit) {
    const int L = config.pmlLayers;
    for (int I = -L; I < config.nx + L; ++I)
        for (int J = -L; J < config.ny + L; ++J)
            for (int K = -L; K < config.nz + L; ++K) visit(I, J, K);
}

void setComponent(Component component, int I, int J, int K, float value, bool secondPart) {
    const CellOwner owner = ownerOfCell(I, J, K);
    // A SimSpace cell is indexed by I, J, K directly and ignores secondPart; a slab cell uses the
    // owner's local a, b, c, and its two parts add up to value either way.
    if (owner.slab == nullptr) {
        simSpaceGrid(component)[I][J][K] = value;
        return;
    }
    const SplitParts parts = splitParts(*owner.slab, component);
    (*parts.first)[owner.a][owner.b][owner.c] = secondPart ? 0.0f : value;
    (*parts.second)[owner.a][owner.b][owner.c] = secondPart ? value : 0.0f;
}

namespace {

void fillGrid(Grid3& grid, float value) {
    for (std::size_t n = 0; n < grid.size(); ++n) grid.values[n] = value;
}

}  // namespace

void clearFields() {
    for (Grid3* grid : {&fields.Ex, &fields.Ey, &fields.Ez, &fields.Hx, &fields.Hy, &fields.Hz}) fillGrid(*grid, 0.0f);
    for (PmlSlab* s :
         {&fields.pmlXLow, &fields.pmlXHigh, &fields.pmlZLow, &fields.pmlZHigh, &fields.pmlYLow, &fields.pmlYHigh})
        for (Grid3* grid : {&s->Exy, &s->Exz, &s->Eyx, &s->Eyz, &s->Ezx, &s->Ezy, &s->Hxy, &s->Hxz, &s->Hyx, &s->Hyz,
                            &s->Hzx, &s->Hzy, &s->ExyInt, &s->ExzInt, &s->EyxInt, &s->EyzInt, &s->EzxInt, &s->EzyInt})
            fillGrid(*grid, 0.0f);
}

double GaussianSource::value(int step) const {
    const double t = (static_cast<double>(step) - center) / width;
    return std::exp(-0.5 * t * t);
}

void GaussianSource::impose(int step) const {
    const double v = value(step);
    // With centre 40 and width 8 the pulse is imposed at steps 6 to 74: 34 steps from the centre
    // it is about 1.2e-4, at 35 about 7e-5.
    if (v > 1e-4) simSpaceGrid(component)[x][y][z] = static_cast<float>(v);
}

void runSteps(const GaussianSource& source, int first, int steps) {
    for (int step = first; step < first + steps; ++step) {
        source.impose(step);
        advanceFieldsOneStep();
    }
}

bool allFinite() {
    for (const CatalogueEntry& entry : fieldCatalogue()) {
        // Entries without a Grid3 hold integer material indices, which cannot be NaN or infinite.
        if (entry.grid == nullptr) continue;
        for (std::size_t n = 0; n < entry.grid->size(); ++n)
            if (!std::isfinite(entry.grid->values[n])) return false;
    }
    return true;
}

}  // namespace velmora::testing
