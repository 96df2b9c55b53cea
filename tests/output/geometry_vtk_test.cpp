// The geometry files of --check: the per-cell arrays in VTK order (x fastest) on a grid
// whose three extents differ, so that a transposed index shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/run/vtk_appended_data.h"
#include "tests/support/test_support.h"
#include "velmora/config/configuration.h"
#include "velmora/config/configuration_state.h"
#include "velmora/output/geometry_vtk.h"
#include "velmora/output/vtk_image_file.h"

namespace velmora::testing {
namespace {

template <typename Value>
std::string littleEndianValues(const std::vector<Value>& values) {
    std::string bytes;
    for (Value v : values) appendLittleEndian(bytes, v);
    return bytes;
}

class GeometryFilesTest : public ::testing::Test {
protected:
    // 3 x 2 x 2 cells; VTK index of (x, y, z) is x + 3 * (y + 2 * z).
    void SetUp() override {
        config.nx = 3;
        config.ny = 2;
        config.nz = 2;
        config.dx = 0.1f;
        config.dy = 0.001f;
        config.dz = 3e-5f;
        scene.materialGrid = allocateIndexGrid3(3, 2, 2, fieldStorageTally);
        scene.materialGrid[2][1][0] = 1;  // index 5
        scene.materialGrid[0][0][1] = 2;  // index 6
        directory = makeTemporaryDirectory("geometry_vtk");
    }
    void TearDown() override { resetConfigurationState(); }

    std::string directory;
};

TEST_F(GeometryFilesTest, CellArraysCountDrivesAndKeepTheFirstReceiverOfACell) {
    scene.transmitterCells.assign(300, TransmitterCell{1, 0, 0});  // index 1, beyond the UInt8 range
    scene.transmitterCells.push_back({2, 1, 1});                   // index 11
    scene.transmitterCells.push_back({0, 1, 0});                   // index 3, driven twice
    scene.transmitterCells.push_back({0, 1, 0});
    scene.receiverCells = {{2, 1, 1, 6}, {0, 0, 0, 4}, {2, 1, 1, 0}, {0, 0, 0, 7}};  // two cells, two each

    ASSERT_EQ(writeGeometryFiles(directory), "");

    const std::string materials = readFile(directory + "/geometry-materials.vti");
    EXPECT_NE(materials.find("WholeExtent=\"0 3 0 2 0 2\" Origin=\"0 0 0\" Spacing=\"0.1 0.001 3e-05\""),
              std::string::npos)
        << materials;
    const std::vector<std::string> materialBlocks = appendedArrays(materials);
    ASSERT_EQ(materialBlocks.size(), 1u);
    EXPECT_EQ(materialBlocks[0], littleEndianValues<std::uint16_t>({0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0}));

    const std::vector<std::string> cellBlocks = appendedArrays(readFile(directory + "/geometry-cells.vti"));
    ASSERT_EQ(cellBlocks.size(), 2u);
    EXPECT_EQ(cellBlocks[0], littleEndianValues<std::uint8_t>({0, 255, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1})) << "transmitter";
    EXPECT_EQ(cellBlocks[1], littleEndianValues<std::uint32_t>({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}))
        << "receiver: the first receiver's number plus 1";
}

}  // namespace
}  // namespace velmora::testing
