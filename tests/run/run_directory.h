#pragma once
// Run directories for whole-program tests: a sim.cfg assembled from its value lines,
// and the files a run leaves.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace velmora::testing {

// The value lines of a configuration, row by row; defaults describe a small free-space
// run with a Gaussian pulse, receivers every step and snapshots every 10 steps.
struct ConfigurationText {
    std::string maxMemory = "1000000000";
    std::string layers = "2 1 2";  // maxConductivity maxStretching stretchingExponent
    std::string simulationLength = "4e-10";
    std::string cells = "12 12 12";
    std::string cellSizes = "0.005 0.005 0.005";
    std::string dt = "-0.99";
    std::string receiverDivider = "1";
    std::string snapshot = "10 1 6 6";  // divider plane position mode
    std::string pmlLayers = "4";
    std::vector<std::string> materials;
    std::vector<std::string> materialBoxes;
    std::vector<std::string> transmitterBoxes = {"6 6 6 6 6 6 1"};
    std::string stimulus = "2 1 1.5e-10 3e-11 0 2";
    std::vector<std::string> receiverBoxes = {"2 6 6 10 6 6 6 4"};

    std::string text() const {
        std::ostringstream out;
        out << "# written by a test\n3\n" << maxMemory << '\n';
        std::istringstream layerValues(layers);
        for (std::string value; layerValues >> value;) out << value << '\n';
        out << simulationLength << '\n' << cells << '\n' << cellSizes << '\n' << dt << '\n' << receiverDivider << '\n';
        out << snapshot << '\n' << pmlLayers << '\n' << materials.size() << '\n';
        for (const auto& line : materials) out << line << '\n';
        out << materialBoxes.size() << '\n';
        for (const auto& line : materialBoxes) out << line << '\n';
        out << transmitterBoxes.size() << '\n';
        for (const auto& line : transmitterBoxes) out << line << '\n';
        out << stimulus << '\n' << receiverBoxes.size() << '\n';
        for (const auto& line : receiverBoxes) out << line << '\n';
        return out.str();
    }
};

inline std::string makeRunDirectory(const ConfigurationText& configuration) {
    std::string directory = makeTemporaryDirectory("velmora-whole");
    writeFile(directory + "/sim.cfg", configuration.text());
    return directory;
}

// Runs the built velmora on a run directory, with `threads` OpenMP threads (0: default).
inline ProgramRun runVelmora(const std::string& directory, int threads = 0) {
    std::string command;
    if (threads > 0) command = "OMP_NUM_THREADS=" + std::to_string(threads) + " ";
    return runProgram(command + "'" VELMORA_EXECUTABLE "' '" + directory + "'");
}

// The names of the files in a directory, sorted.
inline std::vector<std::string> fileNames(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The same files (name and bytes, in name order), name for name and byte for byte.
inline void expectSameRunFiles(const std::vector<std::pair<std::string, std::string>>& expected,
                        const std::vector<std::pair<std::string, std::string>>& got) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t f = 0; f < got.size(); ++f) {
        EXPECT_EQ(got[f].first, expected[f].first);
        EXPECT_TRUE(got[f].second == expected[f].second) << got[f].first << " differs";
    }
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

}  // namespace velmora::testing
