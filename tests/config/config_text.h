#pragma once
// A configuration file built row by row for the tests. Every row starts with an
// accepted value; a test replaces the rows it is about. The counts of the list rows
// follow their lists unless a test sets them.
#include <optional>
#include <string>
#include <vector>

namespace velmora::testing {

struct ConfigText {
    std::string format = "3";
    std::string maxMemory = "100000000";
    std::string maxConductivity = "1.0";
    std::string maxStretching = "1.0";
    std::string stretchingExponent = "2";
    std::string simulationLength = "1e-9";
    std::string cells = "10 10 10";
    std::string cellSizes = "0.005 0.005 0.005";
    std::string dt = "-0.99";
    std::string receiverDivider = "5";
    std::string snapshot = "10 3 5 4";
    std::string pmlLayers = "2";
    std::optional<std::string> materialCount;
    std::vector<std::string> materials = {"4 0.0"};
    std::optional<std::string> materialBoxCount;
    std::vector<std::string> materialBoxes = {"0 0 0 3 3 3 2"};
    std::optional<std::string> transmitterBoxCount;
    std::vector<std::string> transmitterBoxes = {"5 5 5 5 5 5 1"};
    std::string stimulus = "2 1.0 1e-10 3e-11 0 2";
    std::optional<std::string> receiverBoxCount;
    std::vector<std::string> receiverBoxes = {"0 0 0 4 0 0 6 2"};

    std::string text() const {
        std::string t;
        const auto row = [&t](const std::string& line) { t += line + "\n"; };
        const auto list = [&](const std::optional<std::string>& count, const std::vector<std::string>& lines) {
            row(count.value_or(std::to_string(lines.size())));
            for (const std::string& line : lines) row(line);
        };
        for (const std::string* line :
             {&format, &maxMemory, &maxConductivity, &maxStretching, &stretchingExponent, &simulationLength, &cells,
              &cellSizes, &dt, &receiverDivider, &snapshot, &pmlLayers})
            row(*line);
        list(materialCount, materials);
        list(materialBoxCount, materialBoxes);
        list(transmitterBoxCount, transmitterBoxes);
        row(stimulus);
        list(receiverBoxCount, receiverBoxes);
        return t;
    }
};

}  // namespace velmora::testing
