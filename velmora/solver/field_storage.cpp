// The storage of the field solver: the six SimSpace components and the 28 grids of
// each absorbing slab, created in one fixed order through the counting allocators.
//
// Extents, with L = pmlLayers (H: one entry per slab cell; E: plus the outer-face
// planes J = ny+L, K = nz+L and, in the high slabs, the plane of the outer face):
//   slab      H extent                 E extent
//   pmlXLow   L x (ny+2L) x (nz+2L)    L x (ny+2L+1) x (nz+2L+1)
//   pmlXHigh  L x (ny+2L) x (nz+2L)    (L+1) x (ny+2L+1) x (nz+2L+1)
//   pmlZLow   nx x (ny+2L) x L         nx x (ny+2L+1) x L
//   pmlZHigh  nx x (ny+2L) x L         nx x (ny+2L+1) x (L+1)
//   pmlYLow   nx x L x nz              nx x L x nz
//   pmlYHigh  nx x L x nz              nx x (L+1) x nz
#include "velmora/solver/field_storage.h"

#include <string>

#include "velmora/config/configuration.h"
#include "velmora/config/layer_grading.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/solver/slab_geometry.h"
#include "velmora/solver/solver_operations.h"

namespace velmora {

std::array<SlabGeometry, 6> slabGeometries() {
    const int nx = config.nx, ny = config.ny, nz = config.nz, L = config.pmlLayers;
    const int by = ny + 2 * L, bz = nz + 2 * L;  // full box extents along y and z
    return {{
        {&fields.pmlXLow, {-L, -L, -L}, {L, by, bz}, {L, by + 1, bz + 1}, {1, 1, 1}},
        {&fields.pmlXHigh, {nx, -L, -L}, {L, by, bz}, {L + 1, by + 1, bz + 1}, {0, 1, 1}},
        {&fields.pmlZLow, {0, -L, -L}, {nx, by, L}, {nx, by + 1, L}, {0, 1, 1}},
        {&fields.pmlZHigh, {0, -L, nz}, {nx, by, L}, {nx, by + 1, L + 1}, {0, 1, 0}},
        {&fields.pmlYLow, {0, -L, 0}, {nx, L, nz}, {nx, L, nz}, {0, 1, 0}},
        {&fields.pmlYHigh, {0, ny, 0}, {nx, L, nz}, {nx, L + 1, nz}, {0, 0, 0}},
    }};
}

double cellSize(Axis axis) {
    const float size = axis == Axis::x ? config.dx : axis == Axis::y ? config.dy : config.dz;
    return static_cast<double>(size);
}

namespace {

const char* const slabNames[6] = {"pmlXLow", "pmlXHigh", "pmlZLow", "pmlZHigh", "pmlYLow", "pmlYHigh"};

std::string slabGridName(int slab, const char* grid) { return std::string(slabNames[slab]) + "." + grid; }

// Each magnetic stretch grid with the stretch grid it shares storage with in the cell
// grading.
struct StretchPair {
    Grid3 PmlSlab::*magnetic;
    Grid3 PmlSlab::*shared;
};
constexpr StretchPair stretchPairs[3] = {{&PmlSlab::stretchStarX, &PmlSlab::stretchX},
                                         {&PmlSlab::stretchStarY, &PmlSlab::stretchY},
                                         {&PmlSlab::stretchStarZ, &PmlSlab::stretchZ}};

// Whether the magnetic stretch grids hold storage of their own (staggered grading).
bool ownMagneticStretch = false;

void allocateMagneticStretch() {
    const std::array<SlabGeometry, 6> slabs = slabGeometries();
    ownMagneticStretch = layerGrading.grading == LayerGrading::staggered;
    if (!ownMagneticStretch) {
        for (const SlabGeometry& g : slabs)
            for (const StretchPair& pair : stretchPairs) g.slab->*pair.magnetic = g.slab->*pair.shared;
        return;
    }
    // Orientations x, z, y (slabs 0/1, 2/3, 4/5), low before high, as the stretch grids.
    for (int low : {0, 2, 4})
        for (const StretchPair& pair : stretchPairs)
            for (int s = low; s <= low + 1; ++s) {
                const Extent3 e = slabs[s].hExtent;
                const PlaneRange stored = storedPlanes(slabs[s].origin.x, e.x);
                slabs[s].slab->*pair.magnetic =
                    allocateGrid3Planes(e.x, e.y, e.z, stored.begin, stored.end, 1.0f, fieldStorageTally);
            }
}

void releaseMagneticStretch() {
    const std::array<SlabGeometry, 6> slabs = slabGeometries();
    for (int low : {0, 2, 4})
        for (const StretchPair& pair : stretchPairs)
            for (int s = low; s <= low + 1; ++s) {
                Grid3& grid = slabs[s].slab->*pair.magnetic;
                if (ownMagneticStretch) freeGrid3(grid, slabs[s].hExtent.x, slabs[s].hExtent.y);
                grid = Grid3{};
            }
    ownMagneticStretch = false;
}

}  // namespace

std::vector<CatalogueEntry> fieldCatalogue() {
    const int nx = config.nx, ny = config.ny, nz = config.nz;
    const std::array<SlabGeometry, 6> slabs = slabGeometries();
    std::vector<CatalogueEntry> entries;
    entries.reserve(174);

    auto simSpace = [&](const char* name, Grid3& grid) {
        entries.push_back({name, &grid, nullptr, nx, ny, nz, 0.0f, 0});
    };
    auto slabGrid = [&](int s, const char* name, Grid3 PmlSlab::*member, bool eExtent, float fill) {
        const Extent3 e = eExtent ? slabs[s].eExtent : slabs[s].hExtent;
        entries.push_back(
            {slabGridName(s, name), &(slabs[s].slab->*member), nullptr, e.x, e.y, e.z, fill, slabs[s].origin.x});
    };

    // 1. The SimSpace totals.
    simSpace("Ex", fields.Ex);
    simSpace("Ey", fields.Ey);
    simSpace("Ez", fields.Ez);
    simSpace("Hx", fields.Hx);
    simSpace("Hy", fields.Hy);
    simSpace("Hz", fields.Hz);

    // 2. The split fields, slab by slab.
    struct Named {
        const char* name;
        Grid3 PmlSlab::*member;
    };
    const Named electric[6] = {{"Exy", &PmlSlab::Exy}, {"Exz", &PmlSlab::Exz}, {"Eyx", &PmlSlab::Eyx},
                               {"Eyz", &PmlSlab::Eyz}, {"Ezx", &PmlSlab::Ezx}, {"Ezy", &PmlSlab::Ezy}};
    const Named magnetic[6] = {{"Hxy", &PmlSlab::Hxy}, {"Hxz", &PmlSlab::Hxz}, {"Hyx", &PmlSlab::Hyx},
                               {"Hyz", &PmlSlab::Hyz}, {"Hzx", &PmlSlab::Hzx}, {"Hzy", &PmlSlab::Hzy}};
    for (int s = 0; s < 6; ++s) {
        for (const Named& part : electric) slabGrid(s, part.name, part.member, true, 0.0f);
        for (const Named& part : magnetic) slabGrid(s, part.name, part.member, false, 0.0f);
    }

    // 3. and 4. Conductivities, then stretch factors: orientation x, z, y; within one
    // orientation each grid of the low slab followed by the same grid of the high slab.
    // Slab s of the fixed order: 0/1 x, 2/3 z, 4/5 y.
    const int orientationLow[3] = {0, 2, 4};
    const Named conductivity[6] = {{"sigmaX", &PmlSlab::sigmaX},         {"sigmaY", &PmlSlab::sigmaY},
                                   {"sigmaZ", &PmlSlab::sigmaZ},         {"sigmaStarX", &PmlSlab::sigmaStarX},
                                   {"sigmaStarY", &PmlSlab::sigmaStarY}, {"sigmaStarZ", &PmlSlab::sigmaStarZ}};
    const Named stretch[3] = {
        {"stretchX", &PmlSlab::stretchX}, {"stretchY", &PmlSlab::stretchY}, {"stretchZ", &PmlSlab::stretchZ}};
    for (int low : orientationLow)
        for (const Named& grid : conductivity)
            for (int s = low; s <= low + 1; ++s) slabGrid(s, grid.name, grid.member, false, 0.0f);
    for (int low : orientationLow)
        for (const Named& grid : stretch)
            for (int s = low; s <= low + 1; ++s) slabGrid(s, grid.name, grid.member, false, 1.0f);

    // 5. The material indices.
    for (int s = 0; s < 6; ++s) {
        const Extent3 e = slabs[s].hExtent;
        entries.push_back(
            {slabGridName(s, "material"), nullptr, &slabs[s].slab->material, e.x, e.y, e.z, 0.0f, slabs[s].origin.x});
    }

    // 6. The time integrals of the electric parts.
    const Named integral[6] = {{"ExyInt", &PmlSlab::ExyInt}, {"ExzInt", &PmlSlab::ExzInt},
                               {"EyxInt", &PmlSlab::EyxInt}, {"EyzInt", &PmlSlab::EyzInt},
                               {"EzxInt", &PmlSlab::EzxInt}, {"EzyInt", &PmlSlab::EzyInt}};
    for (int s = 0; s < 6; ++s)
        for (const Named& part : integral) slabGrid(s, part.name, part.member, true, 0.0f);
    return entries;
}

void allocateFieldStorage() {
    invalidateFastStep();
    fields.catalogueAllocated = true;
    for (const CatalogueEntry& entry : fieldCatalogue()) {
        const PlaneRange stored = storedPlanes(entry.xOrigin, entry.d1);
        if (entry.grid != nullptr)
            *entry.grid = allocateGrid3Planes(entry.d1, entry.d2, entry.d3, stored.begin, stored.end, entry.fill,
                                              fieldStorageTally);
        else
            *entry.indexGrid =
                allocateIndexGrid3Planes(entry.d1, entry.d2, entry.d3, stored.begin, stored.end, fieldStorageTally);
    }
    allocateMagneticStretch();
}

std::int64_t storedBytesFor(int first, int end) {
    MemoryTally share;
    const PlaneRange material = storedMaterialPlanesFor(first, end, config.nx);
    addToTally(share, indexGrid3Bytes(material.count(), config.ny, config.nz));
    for (const CatalogueEntry& entry : fieldCatalogue()) {
        const PlaneRange stored = storedPlanesFor(first, end, entry.xOrigin, entry.d1);
        addToTally(share, entry.grid != nullptr ? grid3Bytes(stored.count(), entry.d2, entry.d3)
                                                : indexGrid3Bytes(stored.count(), entry.d2, entry.d3));
    }
    // The magnetic stretch grids of the staggered grading, three per slab.
    if (layerGrading.grading == LayerGrading::staggered)
        for (const SlabGeometry& g : slabGeometries()) {
            const PlaneRange stored = storedPlanesFor(first, end, g.origin.x, g.hExtent.x);
            for (int n = 0; n < 3; ++n) addToTally(share, grid3Bytes(stored.count(), g.hExtent.y, g.hExtent.z));
        }
    return share.bytes;
}

void releaseSlabGrids() {
    invalidateFastStep();
    if (!fields.catalogueAllocated) return;
    const std::vector<CatalogueEntry> entries = fieldCatalogue();
    // The first six entries are the SimSpace components, which stay until the process ends.
    for (std::size_t n = 6; n < entries.size(); ++n) {
        const CatalogueEntry& entry = entries[n];
        if (entry.grid != nullptr) freeGrid3(*entry.grid, entry.d1, entry.d2);
        else freeGrid3(*entry.indexGrid, entry.d1, entry.d2);
    }
    releaseMagneticStretch();
}

void releaseFieldStorage() {
    releaseSlabGrids();
    for (Grid3* grid : {&fields.Ex, &fields.Ey, &fields.Ez, &fields.Hx, &fields.Hy, &fields.Hz})
        freeGrid3(*grid, grid->d1, grid->d2);
    fields = FieldStorage{};
}

}  // namespace velmora
