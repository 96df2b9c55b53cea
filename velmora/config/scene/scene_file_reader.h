#pragma once
// The scene file scene.toml: a run described in metres, seconds and hertz, with named
// materials, read into the values of a configuration file (SceneConfig). Every fault
// of the file is collected, each naming the file, the line and the key, what was
// expected and, for coordinates, where the value lies in the grid. The keys are listed
// in docs/scene-file.md.
#include <string>
#include <vector>

#include "velmora/config/scene/scene_config.h"

namespace velmora {

struct SceneReadResult {
    SceneConfig config;
    std::vector<std::string> errors;  // one line each, "PATH:LINE: KEY: message"; empty when the scene is sound
};

SceneReadResult readSceneFile(const std::string& path);

// The same for a scene held in `text`, reported under the name `path`.
SceneReadResult readSceneText(const std::string& text, const std::string& path);

}  // namespace velmora
