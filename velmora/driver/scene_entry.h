#pragma once
// Runs described by a scene file (scene.toml, in metres) beside those of a configuration
// file. A scene is read into the text of the equivalent configuration file, which then
// goes through the configuration reader exactly as a file would: one path, identical
// run files.
//
//   velmora RUNDIR                 RUNDIR/sim.cfg, or RUNDIR/scene.toml when there is no sim.cfg
//   velmora RUNDIR NAME.toml       the scene RUNDIR/NAME.toml
//   velmora --write-cfg RUNDIR [NAME]   writes RUNDIR/NAME (default sim.cfg) from the scene
//                                  and prints the command line that runs it the same way
#include <string>

#include "velmora/config/scene/scene_config.h"
#include "velmora/driver/command_line.h"
#include "velmora/driver/run_paths.h"

namespace velmora {

inline constexpr const char* sceneFileName = "scene.toml";

// The configuration file of a run directory when the command line names none.
inline constexpr const char* defaultConfigName = "sim.cfg";

// The scene path that a run with these positional arguments reads, or "" when it reads
// a configuration file (always "" without a run directory).
std::string scenePathFor(const PositionalArguments& positional);

// Reads the scene; every error on the error stream, then the refusal and exit code 1.
SceneConfig loadScene(const std::string& scenePath);

// The run directory and paths of a scene run, with the message that says which file is read.
RunPaths takeSceneRunPaths(const PositionalArguments& positional, const std::string& scenePath);

// Reads the scene and hands its configuration text to the configuration reader.
void readSceneConfiguration(const RunPaths& paths);

// --write-cfg: writes the configuration file of the run directory's scene; returns the exit code.
int writeSceneConfiguration(const PositionalArguments& positional);

// The command line that runs a written configuration as the scene runs: with the
// scene's layer grading where the scene has absorbing layers, and its volume snapshots.
std::string equivalentCommandLine(const SceneConfig& scene, const std::string& runDirectory,
                                  const std::string& configName);

}  // namespace velmora
