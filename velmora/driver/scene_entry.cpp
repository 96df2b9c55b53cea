/*
 * Chooses between a scene file and a configuration file, and turns a scene into configuration text
 * that is either parsed at once or saved to disk. For a scene run, scenePathFor comes first, then
 * takeSceneRunPaths, whose configPath carries the scene's path on to readSceneConfiguration. The
 * writing tool is a separate way in that ends without a run. Both load through loadScene, which
 * returns only for a scene without errors, and both use configurationText, so a saved file and a
 * direct run start from the same conversion. The command line options must already be parsed,
 * because they take precedence over the scene's own settings.
 */
#include "velmora/driver/scene_entry.h"

#include <cstdio>
#include <filesystem>

#include "velmora/config/configuration_reader.h"
#include "velmora/config/layer_grading.h"
#include "velmora/config/scene/scene_file_reader.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/driver/storage/process_group.h"
#include "velmora/output/text_file_writer.h"
#include "velmora/output/volume_snapshot.h"

namespace velmora {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The error_code overload keeps a missing or unreachable path from throwing; it simply counts as
// no file.
bool isFile(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

// A run directory or file name as one shell word.
std::string shellWord(const std::string& word) {
    if (!word.empty() &&
        word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+=:,") ==
            std::string::npos)
        return word;
    // Inside single quotes the shell takes everything literally except the quote itself, so each
    // one closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'. An
    // empty word becomes '' and so still counts as an argument.
    std::string quoted = "'";
    for (char c : word) quoted.append(c == '\'' ? "'\\''" : std::string(1, c));
    return quoted.append("'");
}

// Whether a configuration file begins as the ones written from a scene do.
bool writtenFromScene(const std::string& path) {
    // A file that cannot be opened counts as not written from a scene, so writeSceneConfiguration
    // refuses to replace it.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char start[64] = {};
    const std::size_t got = std::fread(start, 1, sizeof start - 1, file);
    std::fclose(file);
    return std::string(start, got).rfind(sceneConfigurationMark, 0) == 0;
}

}  // namespace

std::string scenePathFor(const PositionalArguments& positional) {
    // With no directory the empty result sends runOnce to takeCommandLine, which prints the usage
    // message.
    if (positional.argc() < 2 || positional.argv[1][0] == '\0') return "";
    const std::string runDirectory = positional.argv[1];
    if (positional.argc() > 2) {
        const std::string name = positional.argv[2];
        // A named file is judged by its ending alone, without looking at the disk: box.toml is a
        // scene, box.cfg a configuration.
        return endsWith(name, ".toml") ? runDirectory + "/" + name : "";
    }
    // sim.cfg wins over a scene beside it. If neither exists the result is also empty, and the run
    // goes on with the default configuration name.
    if (isFile(runDirectory + "/sim.cfg")) return "";
    const std::string scenePath = runDirectory + "/" + sceneFileName;
    return isFile(scenePath) ? scenePath : "";
}

SceneConfig loadScene(const std::string& scenePath) {
    SceneReadResult result = readSceneFile(scenePath);
    if (result.errors.empty()) return result.config;
    for (const std::string& line : result.errors) std::fprintf(errorStream(), "%s\n", line.c_str());
    std::fprintf(errorStream(), "The scene %s holds %zu error%s; please correct it and restart the program.\n",
                 scenePath.c_str(), result.errors.size(), result.errors.size() == 1 ? "" : "s");
    endProcess(1);
}

RunPaths takeSceneRunPaths(const PositionalArguments& positional, const std::string& scenePath) {
    RunPaths paths;
    paths.runDirectory = positional.argv[1];
    paths.configPath = scenePath;
    paths.stimulusPath = paths.runDirectory + "/stimulus.out";
    std::fprintf(outputStream(), "Reading the scene %s.\n", scenePath.c_str());
    return paths;
}

void readSceneConfiguration(const RunPaths& paths) {
    // Every process loads the scene itself and takes the grading and snapshot settings from its
    // own copy; the broadcast below covers only the text.
    const SceneConfig scene = loadScene(paths.configPath);
    // The scene's grading of the absorbing layers, unless the command line names one;
    // either way the summary names it, as for --layer-grading.
    if (!commandLineOptions.layerGrading)
        layerGrading = {scene.layerGrading == "cell" ? LayerGrading::cell : LayerGrading::staggered, true};
    // The scene's volume snapshots, unless the command line chose them with --volume.
    if (volumeOutput.every == 0 && scene.volumeEvery > 0) volumeOutput = {scene.volumeEvery, scene.volumeModes};
    // In a distributed run every process parses the first process's text.
    std::string text = configurationText(scene, paths.configPath);
    broadcastBytes(text);
    readConfigurationText(paths.runDirectory, paths.configPath, text);
}

std::string equivalentCommandLine(const SceneConfig& scene, const std::string& runDirectory,
                                  const std::string& configName) {
    std::string line = "velmora";
    // For example, 10 layers graded by cell, no snapshots, directory "my run" and the default name
    // give: velmora --layer-grading=cell 'my run'
    if (scene.pmlLayers > 0) line.append(" --layer-grading=").append(scene.layerGrading);
    if (scene.volumeEvery > 0)
        line.append(" --volume=")
            .append(std::to_string(scene.volumeEvery))
            .append(":")
            .append(volumeModeNames(scene.volumeModes));
    line.append(" ").append(shellWord(runDirectory));
    // The default name can be left out because scenePathFor prefers an existing sim.cfg to the
    // scene.
    if (configName != defaultConfigName) line.append(" ").append(shellWord(configName));
    return line;
}

int writeSceneConfiguration(const PositionalArguments& positional) {
    if (positional.argc() < 2) {
        std::fputs("velmora: --write-cfg needs a run directory holding scene.toml\n", errorStream());
        endProcess(-1);
    }
    const std::string runDirectory = positional.argv[1];
    const std::string configName = positional.argc() > 2 ? positional.argv[2] : defaultConfigName;
    const std::string scenePath = runDirectory + "/" + sceneFileName;
    const std::string configPath = runDirectory + "/" + configName;
    // A .toml name would be taken for a scene by scenePathFor on the next run, and scene.toml
    // itself would overwrite the source.
    if (endsWith(configName, ".toml")) {
        std::fprintf(errorStream(), "velmora: --write-cfg writes a configuration file, not %s\n", configName.c_str());
        endProcess(-1);
    }
    // The scene is loaded and converted before the target is touched, so a scene with errors
    // leaves an earlier configuration as it was.
    const SceneConfig scene = loadScene(scenePath);
    const std::string text = configurationText(scene, scenePath);
    if (isFile(configPath) && !writtenFromScene(configPath)) {
        std::fprintf(errorStream(),
                     "velmora: %s exists and was not written from a scene; it is left alone (move it away first)\n",
                     configPath.c_str());
        endProcess(-1);
    }
    // Written as every output file is (a link in its place is replaced, not written through).
    bool opened = false;
    if (!writeWholeFile(configPath, "wb", text, opened)) {
        std::fprintf(errorStream(), "WARNING!!\n\nCould not write to %s!\n\n", configPath.c_str());
        endProcess(-1);
    }
    std::fprintf(outputStream(), "Wrote %s from %s. This runs it the same way:\n  %s\n", configPath.c_str(),
                 scenePath.c_str(), equivalentCommandLine(scene, runDirectory, configName).c_str());
    return 0;
}

}  // namespace velmora
