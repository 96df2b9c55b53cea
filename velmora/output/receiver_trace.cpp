#include "velmora/output/receiver_trace.h"

#include <cstdio>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/driver/storage/console.h"
#include "velmora/driver/storage/domain.h"
#include "velmora/driver/storage/process_end.h"
#include "velmora/driver/storage/process_group.h"
#include "velmora/output/text_file_writer.h"
#include "velmora/solver/field_probe.h"

namespace velmora {

const char* fieldModeLabel(int mode) { return mode >= 0 && mode <= 6 ? fieldModeNames[mode] : "E_total"; }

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

// Every receiver's value, in configuration order, on the first process of a distributed
// run: each receiver is probed by the process that owns its cell.
std::vector<double> receiverValues() {
    const auto& cells = scene.receiverCells;
    std::vector<int> owner(cells.size());
    std::vector<double> mine;
    for (std::size_t r = 0; r < cells.size(); ++r) {
        const ReceiverCell& cell = cells[r];
        owner[r] = ownerOfPlane(cell.x);
        if (ownsPlane(cell.x)) mine.push_back(probeField(cell.x, cell.y, cell.z, cell.mode));
    }
    return gatherInItemOrder(owner, mine);
}

void printRecord(TextFileWriter& file, float simTime, const double* values, std::size_t count) {
    file.print("%12.6e", static_cast<double>(simTime) * 1e9);
    for (std::size_t r = 0; r < count; ++r) file.print(" %12.6e", values[r]);
    file.print("\n");
}

}  // namespace

// Both are written through the writer's fixed buffer: the memory they take does not
// grow with the number of receivers.
void writeReceiverHeader(const std::string& outputPath) {
    // The first process writes; all learn whether it could, and end alike if not.
    int written = 1;
    if (writesRunFiles()) {
        TextFileWriter file;
        written = file.open(outputPath, "w") ? 1 : 0;
        if (written != 0) {
            printHeader(file);
            written = file.close() ? 1 : 0;
        }
    }
    broadcastInt(written);
    if (written == 0) {
        std::fprintf(errorStream(), "WARNING!!\n\nCould not write to %s!\n\n", outputPath.c_str());
        setFailuresAlike(true);
        endProcess(-1);
    }
}

namespace {

// Appends one record through `print`; a file that cannot be written ends the run.
template <typename Print>
void appendRecord(const std::string& outputPath, Print print) {
    TextFileWriter file;
    bool written = file.open(outputPath, "a");
    if (written) {
        print(file);
        written = file.close();
    }
    if (!written) {
        std::fprintf(errorStream(), "WARNING!!\n\nCould not write to %s!\n", outputPath.c_str());
        endProcess(-1);
    }
}

}  // namespace

void appendReceiverRecord(const std::string& outputPath, float simTime) {
    if (distributedRun()) {
        const std::vector<double> values = receiverValues();
        if (!writesRunFiles()) return;
        appendRecord(outputPath,
                     [&](TextFileWriter& file) { printRecord(file, simTime, values.data(), values.size()); });
        return;
    }
    appendRecord(outputPath, [&](TextFileWriter& file) { printRecord(file, simTime); });
}

void appendReceiverRecord(const std::string& outputPath, float simTime, const double* values) {
    appendRecord(outputPath,
                 [&](TextFileWriter& file) { printRecord(file, simTime, values, scene.receiverCells.size()); });
}

}  // namespace velmora
