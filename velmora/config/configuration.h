#pragma once
// The process-wide configuration of a velmora run: the values of the configuration
// file in file order, the values derived from them, and the scene built while reading.
// readConfiguration fills them once; everything else only reads them.
#include <cstdint>
#include <numbers>
#include <string_view>
#include <vector>

#include "velmora/driver/storage/grid_storage.h"

namespace velmora {

// Physical constants as velmora uses them.
inline constexpr double mu0 = 1.2566370614359173e-06;
inline constexpr double eps0 = 8.854187817620389e-12;
inline constexpr double speedOfLight = 299792458.0;
inline constexpr double pi = std::numbers::pi;  // 3.141592653589793

// Field modes shared by receivers, snapshots and the probe.
enum FieldMode : int { H_total = 0, H_x = 1, H_y = 2, H_z = 3, E_x = 4, E_y = 5, E_z = 6, E_total = 7 };

// Their names, as the scene file, the volume option and the file headers write them.
inline constexpr const char* fieldModeNames[8] = {"H_total", "H_x", "H_y", "H_z", "E_x", "E_y", "E_z", "E_total"};

// The mode of a name ("E_z": 6), -1 for none.
inline int fieldModeOf(std::string_view name) {
    for (int mode = 0; mode < 8; ++mode)
        if (name == fieldModeNames[mode]) return mode;
    return -1;
}

struct Configuration {
    // Values of the configuration file, in file order.
    std::int64_t maxMemory = 0;  // bytes; read as 64-bit so large machines can be used
    float maxConductivity = 0.0f;
    float maxStretching = 0.0f;
    int stretchingExponent = 0;
    float simulationLength = 0.0f;
    int nx = 0, ny = 0, nz = 0;
    float dx = 0.0f, dy = 0.0f, dz = 0.0f;
    float dt = 0.0f;  // final time step once the reader returns
    int receiverDivider = 0;
    int snapshotDivider = 0;
    int snapshotPlane = 0;
    int snapshotPosition = 0;
    int snapshotMode = 0;
    int pmlLayers = 0;
    int materialCount = 0;
    int materialBoxCount = 0;
    int transmitterBoxCount = 0;
    int stimulusType = 0;
    float stimulusAmplitude = 0.0f;
    float stimulusStart = 0.0f;
    float stimulusFrequency = 0.0f;
    float stimulusShape = 0.0f;
    int stimulusComponent = 0;
    int receiverBoxCount = 0;

    // Derived after the verdict.
    float courantLimit = 0.0f;
    int stepCount = 0;
    float maxEpsilon = 1.0f;  // largest relative permittivity of the material lines, at least 1
};

// Update coefficients of one material (nine single-precision values, in this order).
struct MaterialCoefficients {
    float hCoefX = 0.0f;  // dt/(mu0*dx)
    float eCoefX = 0.0f;  // dt/(eps0*eps*dx*(1+a))
    float hCoefY = 0.0f;
    float eCoefY = 0.0f;
    float hCoefZ = 0.0f;
    float eCoefZ = 0.0f;
    float eDecay = 0.0f;   // (1-a)/(1+a), a = sigma*dt/(2*eps0*eps)
    float epsilon = 0.0f;  // relative permittivity
    float sigma = 0.0f;    // conductivity, S/m
};

struct TransmitterCell {
    int x, y, z;
};

struct ReceiverCell {
    int x, y, z, mode;
};

// The material index of the perfect conductor, in the material table and the material
// grid; its cells hold every electric field part at 0.
inline constexpr std::uint16_t perfectConductorMaterial = 1;

struct Scene {
    // Index 0 free space, 1 (perfectConductorMaterial) perfect conductor, k+2 the k-th
    // material line.
    std::vector<MaterialCoefficients> materialTable;
    // nx x ny x nz material indices of SimSpace, counted in fieldStorageTally.
    IndexGrid3 materialGrid;
    std::vector<TransmitterCell> transmitterCells;
    std::vector<ReceiverCell> receiverCells;
    // The cells the valid boxes give, as the run summary reports them. They are the
    // lengths of the lists, except for a grid that the reader does not create (a
    // negative extent, or storage beyond maxMemory): such a run never starts, its
    // boxes are checked but not expanded, and only their cells are counted.
    double transmitterCount = 0.0;
    double receiverCount = 0.0;
};

inline Configuration config;
inline Scene scene;

}  // namespace velmora

namespace velmora {

// Fills the coefficient fields of every materialTable record from the final dt, the
// cell sizes and the record's epsilon and sigma: record 0 free space, record 1 the
// perfect conductor, every further record by the lossy-dielectric formulas.
void fillMaterialCoefficients();

}  // namespace velmora
