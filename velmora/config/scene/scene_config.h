#pragma once
// A scene read from scene.toml, converted to the cell indices and values of the
// configuration file: one field per value of its rows, with the names the scene gave
// them kept for the comments of the written sim.cfg.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct CellBox {
    int x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
};

struct SceneMaterial {
    std::string name;
    float epsilon = 1.0f;
    float sigma = 0.0f;
};

struct SceneMaterialBox {
    CellBox cells;
    int material = 0;  // index of the configuration: 0 free space, 1 perfect conductor, 2 and up
    std::string materialName;
};

struct SceneCellBox {
    CellBox cells;
    int step = 1;
    int mode = 6;  // receivers only: field mode 0..7
};

struct SceneConfig {
    std::int64_t maxMemory = 0;
    float maxConductivity = 0.0f;
    float maxStretching = 0.0f;
    int stretchingExponent = 2;
    float simulationLength = 0.0f;
    int nx = 0, ny = 0, nz = 0;
    float dx = 0.0f, dy = 0.0f, dz = 0.0f;
    float dt = 0.0f;  // negative: that fraction of the Courant limit
    int receiverDivider = 1;
    int snapshotDivider = 1, snapshotPlane = 3, snapshotPosition = 0, snapshotMode = 6;
    int pmlLayers = 0;
    std::vector<SceneMaterial> materials;  // become indices 2, 3, ...
    std::vector<SceneMaterialBox> materialBoxes;
    std::vector<SceneCellBox> transmitterBoxes;
    int stimulusType = 2;
    float stimulusAmplitude = 1.0f, stimulusStart = 0.0f, stimulusFrequency = 0.0f, stimulusShape = 0.0f;
    int stimulusComponent = 2;
    std::vector<SceneCellBox> receiverBoxes;
    std::string layerGrading = "staggered";  // the --layer-grading value that runs it
    // [outputs.volume]: volume snapshots of these field modes (0..7, in the order given)
    // every volumeEvery steps; 0 for none. The --volume value that runs it.
    int volumeEvery = 0;
    std::vector<int> volumeModes;
};

// The first line of every configuration written from a scene begins with this.
inline constexpr const char* sceneConfigurationMark = "# velmora configuration written from the scene ";

// The configuration file text of the scene, with comments; it reads back to exactly the
// values of `scene` (every real is written in the shortest form that reads back to the
// same single-precision value).
std::string configurationText(const SceneConfig& scene, const std::string& scenePath);

}  // namespace velmora
