// Volume snapshots: the VTK image file of chosen modes in every SimSpace cell, its
// ParaView series, the list of modes, and the failure to create a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/run/run_fixture.h"
#include "tests/run/vtk_appended_data.h"
#include "tests/support/test_support.h"
#include "velmora/output/volume_snapshot.h"
#include "velmora/solver/field_probe.h"

namespace velmora {
namespace {

// Gives each test its own output directory, so a volume.pvd or .vti file from one test cannot be
// found by another.
class VolumeSnapshot : public testing::SmallRun {
protected:
    void SetUp() override {
        testing::SmallRun::SetUp();
        directory = testing::makeTemporaryDirectory("velmora-volume");
    }
    void TearDown() override {
        std::filesystem::remove_all(directory);
        testing::SmallRun::TearDown();
    }
    // Distinct values in every component of every cell, with both signs.
    void fillFields() {
        for (int x = 0; x < config.nx; ++x)
            for (int y = 0; y < config.ny; ++y)
                for (int z = 0; z < config.nz; ++z) {
                    // The digits spell the cell: (1, 2, 3) gives 0.5 + 1 + 20 + 300 = 321.5. A
                    // swapped axis therefore shows up as a wrong value, as long as x and y stay
                    // below 10. These sums are exact in float, so tests may compare with ==.
                    fields.Ex[x][y][z] = 0.5f + x + 10.0f * y + 100.0f * z;
                    fields.Hy[x][y][z] = -0.25f * (x + 1) * (y + 2) * (z + 3);
                }
    }
    std::string directory;
};

TEST_F(VolumeSnapshot, CellArraysOfTheChosenModesInVtkOrder) {
    build(6, 5, 4, 2);
    fillFields();
    volumeOutput = {3, {E_x, H_total}};
    writeVolumeSnapshot(directory, 12, 2.5e-10f);
    const std::string file = testing::readFile(directory + "/volume_000012.vti");
    // rfind with position 0 matches only at the start of the file. The extent counts cell
    // boundaries, so 6 cells span 0 to 6, and the spacing is the float nearest 0.01 printed with
    // nine digits.
    EXPECT_EQ(file.rfind("<?xml version=\"1.0\"?>\n<VTKFile type=\"ImageData\" version=\"1.0\" "
                         "byte_order=\"LittleEndian\" header_type=\"UInt64\">\n"
                         "  <ImageData WholeExtent=\"0 6 0 5 0 4\" Origin=\"0 0 0\" "
                         "Spacing=\"0.00999999978 0.00999999978 0.00999999978\">\n",
                         0),
              0u)
        << file.substr(0, 300);
    // Four bytes for each of 6 * 5 * 4 = 120 cells, 480 in all. The second array starts after the
    // first one's 8-byte count and its data, at offset 488.
    const std::size_t arrayBytes = 4 * 6 * 5 * 4;
    EXPECT_NE(file.find("<DataArray type=\"Float32\" Name=\"E_x\" format=\"appended\" offset=\"0\"/>"),
              std::string::npos);
    EXPECT_NE(file.find("<DataArray type=\"Float32\" Name=\"H_total\" format=\"appended\" offset=\"" +
                        std::to_string(8 + arrayBytes) + "\"/>"),
              std::string::npos);
    const std::string end = "\n  </AppendedData>\n</VTKFile>\n";
    EXPECT_EQ(file.substr(file.size() - end.size()), end);
    // The search finds the underscore that opens the binary data, and 4 is the length of the
    // searched text. Adding two blocks of 488 bytes and the closing tags must give the exact file
    // size, which leaves no room for padding.
    EXPECT_EQ(file.size(), file.find("   _") + 4 + 2 * (8 + arrayBytes) + end.size()) << "nothing between the arrays";
    const std::vector<float> ex = testing::appendedFloat32Array(file, 0),
                             total = testing::appendedFloat32Array(file, 8 + arrayBytes);
    ASSERT_EQ(ex.size(), 120u);
    ASSERT_EQ(total.size(), 120u);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const std::size_t n = static_cast<std::size_t>(x + 6 * (y + 5 * z));  // x fastest
                // The file holds 32-bit floats, so the probed value is narrowed the same way
                // before the exact comparison.
                EXPECT_EQ(ex[n], static_cast<float>(probeField(x, y, z, E_x)));
                EXPECT_EQ(total[n], static_cast<float>(probeField(x, y, z, H_total)));
            }
    // Checks one cell against a number worked out by hand, independent of probeField(): index 1 +
    // 6 * 17 = 103 is cell (1, 2, 3).
    EXPECT_EQ(ex[1 + 6 * (2 + 5 * 3)], 321.5f);
}

TEST_F(VolumeSnapshot, SeriesListsEveryFrameWrittenWithItsTime) {
    build(3, 3, 3, 0);
    volumeOutput = {5, {E_z}};
    writeVolumeSnapshot(directory, 0, 0.0f);
    writeVolumeSnapshot(directory, 5, 1.25e-11f);
    // Step numbers are padded to six digits but not cut to them, so this seven-digit step keeps
    // its full name.
    writeVolumeSnapshot(directory, 1000000, 2.5e-6f);
    EXPECT_TRUE(std::filesystem::exists(directory + "/volume_1000000.vti"));
    // Comparing the whole text also proves that the closing tags appear once after three writes,
    // and that no frame from another test, such as step 12 above, is listed. Times are floats
    // printed with up to nine significant digits, hence 1.25000002e-11.
    EXPECT_EQ(testing::readFile(directory + "/volume.pvd"),
              "<?xml version=\"1.0\"?>\n"
              "<VTKFile type=\"Collection\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
              "  <Collection>\n"
              "    <DataSet timestep=\"0\" group=\"\" part=\"0\" file=\"volume_000000.vti\"/>\n"
              "    <DataSet timestep=\"1.25000002e-11\" group=\"\" part=\"0\" file=\"volume_000005.vti\"/>\n"
              "    <DataSet timestep=\"2.49999994e-06\" group=\"\" part=\"0\" file=\"volume_1000000.vti\"/>\n"
              "  </Collection>\n</VTKFile>\n");
}

TEST_F(VolumeSnapshot, FileThatCannotBeCreatedEndsTheRun) {
    build(2, 2, 2, 0);
    volumeOutput = {1, {E_x}};
    testing::CapturedConsole console;
    // The subdirectory was never made, so creating the file fails. The helper turns the end of the
    // process into a return value, which lets the test go on to check the code and the message.
    const int code = testing::runCatchingProcessEnd([&] { writeVolumeSnapshot(directory + "/missing", 7, 0.0f); });
    EXPECT_EQ(code, -1);
    EXPECT_EQ(console.error(), "Cannot generate " + directory + "/missing/volume_000007.vti. Dying.\n");
}

TEST(VolumeModes, NamesSeparatedByCommasEachAtMostOnce) {
    struct Case {
        const char* names;
        bool accepted;
        std::vector<int> modes;
    };
    // Accepted lists keep the order in which the names were written, not numeric order. An empty
    // name refuses the whole list, whether it comes from an empty string or a leading or trailing
    // comma. So do a repeated name, a wrong letter case and a space used as separator.
    const Case cases[] = {
        {"E_z", true, {6}},
        {"E_x,E_y,E_z,H_total", true, {4, 5, 6, 0}},
        {"E_total,H_x,H_y,H_z", true, {7, 1, 2, 3}},
        {"", false, {}},
        {"E_z,", false, {}},
        {",E_z", false, {}},
        {"E_z,E_z", false, {}},
        {"e_z", false, {}},
        {"E_z H_x", false, {}},
    };
    for (const Case& c : cases) {
        // The marker 99 is in none of the expected lists. An accepted list must replace it rather
        // than be appended to it, and a refused one must leave it in place, even when the first
        // name was valid as in "E_z,E_z".
        std::vector<int> modes = {99};
        EXPECT_EQ(parseVolumeModes(c.names, modes), c.accepted) << c.names;
        if (c.accepted) EXPECT_EQ(modes, c.modes) << c.names;
        else EXPECT_EQ(modes, std::vector<int>{99}) << "left alone on refusal: " << c.names;
    }
}

}  // namespace
}  // namespace velmora
