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

// One line per receiver cell: the position of its lower corner in metres, then its cell
// indices and field mode.
void printHeader(TextFileWriter& file) {
    file.print("# Output at the following positions\n");
    const auto& cells = scene.receiverCells;
    for (std::size_t r = 0; r < cells.size(); ++r) {
        const ReceiverCell& cell = cells[r];
        file.print("# Receiver %d at %.4gm (%d) %.4gm (%d) %.4gm (%d) Mode: %s\n", static_cast<int>(r),
                   cell.x * static_cast<double>(config.dx), cell.x, cell.y * static_cast<double>(config.dy), cell.y,
                   cell.z * static_cast<double>(config.dz), cell.z, fieldModeLabel(cell.mode));
    }
}

void printRecord(TextFileWriter& file, float simTime) {
    file.print("%12.6e", static_cast<double>(simTime) * 1e9);
    for (const ReceiverCell& cell : scene.receiverCells)
        file.print(" %12.6e", probeField(cell.x, cell.y, cell.z, cell.mode));
    file.print("\n");
}

}  // namespace

// Both are written through the writer's fixed buffer: the memory they take does not
// grow with the number of receivers.
void writeReceiverHeader(const std::string& outputPath) {
    TextFileWriter file;
    bool written = file.open(outputPath, "w");
    if (written) {
        printHeader(file);
        written = file.close();
    }
    if (!written) {
        std::fprintf(errorStream(), "WARNING!!\n\nCould not write to %s!\n\n", outputPath.c_str());
        endProcess(-1);
    }
}

void appendReceiverRecord(const std::string& outputPath, float simTime) {
    TextFileWriter file;
    bool written = file.open(outputPath, "a");
    if (written) {
        printRecord(file, simTime);
        written = file.close();
    }
    if (!written) {
        std::fprintf(errorStream(), "WARNING!!\n\nCould not write to %s!\n", outputPath.c_str());
        endProcess(-1);
    }
}

}  // namespace velmora
