#include "velmora/output/receiver_trace.h"

#include <cstdio>

#include "velmora/config/configuration.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/output/text_file_writer.h"
#include "velmora/solver/field_probe.h"

namespace velmora {

const char* fieldModeLabel(int mode) {
    switch (mode) {
        case H_total: return "H_total";
        case H_x: return "H_x";
        case H_y: return "H_y";
        case H_z: return "H_z";
        case E_x: return "E_x";
        case E_y: return "E_y";
        case E_z: return "E_z";
        default: return "E_total";
    }
}

namespace {

std::string headerText() {
    std::string text = "# Output at the following positions\n";
    const auto& cells = scene.receiverCells;
    for (std::size_t r = 0; r < cells.size(); ++r) {
        const ReceiverCell& cell = cells[r];
        // Positions of the cell's lower corner in metres, then the cell indices.
        text += formatText("# Receiver %d at %.4gm (%d) %.4gm (%d) %.4gm (%d) ", static_cast<int>(r),
                           cell.x * static_cast<double>(config.dx), cell.x, cell.y * static_cast<double>(config.dy),
                           cell.y, cell.z * static_cast<double>(config.dz), cell.z);
        text += formatText("Mode: %s\n", fieldModeLabel(cell.mode));
    }
    return text;
}

std::string recordText(float simTime) {
    std::string text = formatText("%12.6e", static_cast<double>(simTime) * 1e9);
    for (const ReceiverCell& cell : scene.receiverCells)
        text += formatText(" %12.6e", probeField(cell.x, cell.y, cell.z, cell.mode));
    text += "\n";
    return text;
}

}  // namespace

void writeReceiverHeader(const std::string& outputPath) {
    bool opened = false;
    if (!writeWholeFile(outputPath, "w", headerText(), opened)) {
        std::fprintf(errorStream(), "WARNING!!\n\nCould not write to %s!\n\n", outputPath.c_str());
        endProcess(-1);
    }
}

void appendReceiverRecord(const std::string& outputPath, float simTime) {
    bool opened = false;
    if (!writeWholeFile(outputPath, "a", recordText(simTime), opened)) {
        std::fprintf(errorStream(), "WARNING!!\n\nCould not write to %s!\n", outputPath.c_str());
        endProcess(-1);
    }
}

}  // namespace velmora
