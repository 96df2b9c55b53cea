#include "velmora/output/geometry_vtk.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "velmora/config/configuration.h"
#include "velmora/config/shortest_float_text.h"
#include "velmora/output/simspace_cells.h"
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

// The "transmitter" array: how often each cell is driven, held at 255 (the largest
// UInt8) beyond that.
VtkCellArray transmitterArray() {
    VtkCellArray array{"transmitter", "UInt8", std::string(simSpaceCellCount(), '\0')};
    for (const TransmitterCell& cell : scene.transmitterCells) {
        char& count = array.bytes[simSpaceCellIndex(cell.x, cell.y, cell.z)];
        const auto drives = static_cast<unsigned char>(count);
        if (drives < 255) count = static_cast<char>(drives + 1);
    }
    return array;
}

// The "receiver" array: the number of the first receiver on each cell plus 1 (0 for
// none). The receivers are stored from the last to the first, so that on a cell
// several share, the first one's number is the one that stays.
VtkCellArray receiverArray() {
    constexpr std::size_t valueBytes = sizeof(std::uint32_t);
    VtkCellArray array{"receiver", "Int32", std::string(valueBytes * simSpaceCellCount(), '\0')};
    for (std::size_t r = scene.receiverCells.size(); r-- > 0;) {
        const ReceiverCell& cell = scene.receiverCells[r];
        storeLittleEndian(array.bytes, valueBytes * simSpaceCellIndex(cell.x, cell.y, cell.z),
                          static_cast<std::uint32_t>(r + 1));
    }
    return array;
}

}  // namespace

std::string writeGeometryFiles(const std::string& runDirectory) {
    const VtkImageGrid grid{
        config.nx, config.ny, config.nz,
        shortestFloatText(config.dx) + " " + shortestFloatText(config.dy) + " " + shortestFloatText(config.dz)};
    // One file at a time, each array built just before its file and handed over whole:
    // at most one file's arrays and that file's text are held at once.
    const auto write = [&](const std::string& path, std::vector<VtkCellArray> arrays) {
        bool opened = false;
        return writeWholeFile(path, "wb", vtkImageText(grid, arrays), opened);
    };
    std::vector<VtkCellArray> materials(1, VtkCellArray{"material", "UInt16", {}});
    forEachCell([&](int x, int y, int z) { appendLittleEndian(materials[0].bytes, scene.materialGrid[x][y][z]); });
    const std::string materialsPath = runDirectory + "/geometry-materials.vti";
    if (!write(materialsPath, std::move(materials))) return materialsPath;

    std::vector<VtkCellArray> cells;
    cells.push_back(transmitterArray());
    cells.push_back(receiverArray());
    const std::string cellsPath = runDirectory + "/geometry-cells.vti";
    if (!write(cellsPath, std::move(cells))) return cellsPath;
    return "";
}

}  // namespace velmora
