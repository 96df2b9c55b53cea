#pragma once
// The configuration reader: reads the run's configuration file once, checks every
// value right after reading it, builds the scene while reading, and gives one verdict.
// An accepted file gets its derived values and the run summary; a refused file ends
// the process with exit code 1 after its warnings and the verdict.
#include <string>

namespace velmora {

// configPath is runDirectory + "/" + the configuration name.
void readConfiguration(const std::string& runDirectory, const std::string& configPath);

// The same for a configuration held in `text` (the configuration a scene file gives),
// read exactly as a file holding those bytes; configPath names it in the messages.
void readConfigurationText(const std::string& runDirectory, const std::string& configPath, const std::string& text);

// The two halves the verdict names, "(directory/name)": the run directory and the
// configuration name, so that together they show configPath once.
struct VerdictPath {
    std::string directory;
    std::string name;
};
VerdictPath verdictPathOf(const std::string& runDirectory, const std::string& configPath);

}  // namespace velmora
