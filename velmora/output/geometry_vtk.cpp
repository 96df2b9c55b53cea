#include "velmora/output/geometry_vtk.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/output/text_file_writer.h"
#include "velmora/output/vtk_image_file.h"

namespace velmora {

namespace {

// Visits the cells in VTK order: x fastest, then y, then z.
template <typename Visit>
void forEachCell(Visit&& visit) {
    for (int z = 0; z < config.nz; ++z)
        for (int y = 0; y < config.ny; ++y)
            for (int x = 0; x < config.nx; ++x) visit(x, y, z);
}

std::int64_t cellKey(int x, int y, int z) { return (static_cast<std::int64_t>(x) * config.ny + y) * config.nz + z; }

// The shortest decimal form that reads back to the same single-precision cell size.
std::string shortest(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string writeGeometryFiles(const std::string& runDirectory) {
    VtkCellArray material{"material", "UInt16", {}};
    forEachCell([&](int x, int y, int z) { appendLittleEndian(material.bytes, scene.materialGrid[x][y][z]); });

    std::unordered_map<std::int64_t, int> driven, firstReceiver;
    for (const TransmitterCell& cell : scene.transmitterCells) ++driven[cellKey(cell.x, cell.y, cell.z)];
    for (std::size_t r = 0; r < scene.receiverCells.size(); ++r) {
        const ReceiverCell& cell = scene.receiverCells[r];
        firstReceiver.emplace(cellKey(cell.x, cell.y, cell.z), static_cast<int>(r) + 1);
    }
    VtkCellArray transmitter{"transmitter", "UInt8", {}}, receiver{"receiver", "Int32", {}};
    forEachCell([&](int x, int y, int z) {
        const std::int64_t key = cellKey(x, y, z);
        const auto d = driven.find(key);
        appendLittleEndian(transmitter.bytes,
                           static_cast<std::uint8_t>(d == driven.end() ? 0 : std::min(d->second, 255)));
        const auto r = firstReceiver.find(key);
        appendLittleEndian(receiver.bytes, static_cast<std::uint32_t>(r == firstReceiver.end() ? 0 : r->second));
    });

    const VtkImageGrid grid{config.nx, config.ny, config.nz,
                            shortest(config.dx) + " " + shortest(config.dy) + " " + shortest(config.dz)};
    const std::pair<std::string, std::vector<VtkCellArray>> files[] = {
        {runDirectory + "/geometry-materials.vti", {material}},
        {runDirectory + "/geometry-cells.vti", {transmitter, receiver}},
    };
    for (const auto& [path, arrays] : files) {
        bool opened = false;
        if (!writeWholeFile(path, "wb", vtkImageText(grid, arrays), opened)) return path;
    }
    return "";
}

}  // namespace velmora
