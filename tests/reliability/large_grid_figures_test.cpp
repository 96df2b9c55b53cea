// The figures of a grid of 2048 x 2048 x 1024 cells (2^32, beyond any 32-bit count)
// with 8 absorbing layers, worked out without running it: byte counts of single grids
// and of the whole catalogue, the storage estimate, element offsets, and the reader and
// the memory limit with a 64-bit maxMemory. Expected values are exact integer
// arithmetic of the accounting rules (the catalogue sum by the same method gives the
// 300,648 bytes of the ten-cell cube).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "tests/config/config_text.h"
#include "tests/support/test_support.h"
#include "velmora/config/configuration.h"
#include "velmora/config/configuration_reader.h"
#include "velmora/driver/memory_limit.h"
#include "velmora/driver/process_state.h"
#include "velmora/driver/storage/grid_storage.h"
#include "velmora/driver/storage/storage_estimate.h"
#include "velmora/solver/field_storage.h"

namespace velmora::testing {
namespace {

constexpr int nx = 2048, ny = 2048, nz = 1024, layers = 8;
constexpr std::int64_t cells = std::int64_t{1} << 32;
constexpr std::int64_t simSpaceEstimate = 117252607180;  // 2^32 * 27.3, truncated
constexpr std::int64_t pmlSpaceEstimate = 16642502299;   // (2065*2065*1041 - 2^32) * 115.5, truncated
constexpr std::int64_t totalEstimate = simSpaceEstimate + pmlSpaceEstimate;

class LargeGrid : public ::testing::Test {
protected:
    void SetUp() override { resetProcessState(); }
    void TearDown() override { resetProcessState(); }
};

TEST_F(LargeGrid, ByteCountsOfSingleGridsAndOfTheWholeCatalogue) {
    EXPECT_EQ(grid3Bytes(nx, ny, nz), 17196654592);      // 4*2048 + 4*2048*2048*1025
    EXPECT_EQ(indexGrid3Bytes(nx, ny, nz), 8606720000);  // 4*2048 + 2*2048*2048*1026
    // Extents at the top of the 32-bit range: products far beyond 2^31 and 2^32.
    EXPECT_EQ(grid3Bytes(2147483647, 2, 0), 25769803764);
    EXPECT_EQ(indexGrid3Bytes(65536, 65536, 65534), 562949953683456);
    // Counts beyond 64 bits are held at the limit, exact just below it.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(grid3Bytes(1, 1, 2305843009213693949), limit - 3);
    EXPECT_EQ(grid3Bytes(1, 1, 2305843009213693950), limit);
    EXPECT_EQ(grid3Bytes(2147483647, 2147483647, 2147483647), limit);
    EXPECT_EQ(indexGrid3Bytes(2147483647, 2147483647, 2147483647), limit);
    MemoryTally tally{limit - 10};
    addToTally(tally, 100);
    EXPECT_EQ(tally.bytes, limit);

    config.nx = nx;
    config.ny = ny;
    config.nz = nz;
    config.pmlLayers = layers;
    const std::vector<CatalogueEntry> catalogue = fieldCatalogue();
    ASSERT_EQ(catalogue.size(), 174u);
    std::int64_t bytes = indexGrid3Bytes(nx, ny, nz);  // materialGrid comes first
    for (const CatalogueEntry& entry : catalogue)
        bytes += entry.grid != nullptr ? grid3Bytes(entry.d1, entry.d2, entry.d3)
                                       : indexGrid3Bytes(entry.d1, entry.d2, entry.d3);
    EXPECT_EQ(bytes, 128061576848);
    // The slab with the longest extents: pmlXHigh's electric parts, 9 x 2065 x 1041.
    bool found = false;
    for (const CatalogueEntry& entry : catalogue)
        if (entry.name == "pmlXHigh.Exy") {
            found = true;
            EXPECT_EQ(entry.d1, layers + 1);
            EXPECT_EQ(entry.d2, ny + 2 * layers + 1);
            EXPECT_EQ(entry.d3, nz + 2 * layers + 1);
        }
    EXPECT_TRUE(found);
}

TEST_F(LargeGrid, StorageEstimateIsExactInSixtyFourBits) {
    const StorageEstimate estimate = estimateStorage(nx, ny, nz, layers);
    EXPECT_TRUE(estimate.representable);
    EXPECT_EQ(estimate.simSpaceBytes, simSpaceEstimate);
    EXPECT_EQ(estimate.pmlSpaceBytes, pmlSpaceEstimate);
    EXPECT_EQ(estimate.totalBytes, totalEstimate);
}

TEST_F(LargeGrid, ElementOffsetsAndSizeBeyondThirtyTwoBits) {
    Grid3 grid;  // extents only: offsets are arithmetic on them, nothing is allocated
    grid.d1 = nx;
    grid.d2 = ny;
    grid.d3 = nz;
    EXPECT_EQ(grid.size(), static_cast<std::size_t>(cells));
    EXPECT_EQ(grid.offset(1024, 0, 0), std::size_t{1} << 31);
    EXPECT_EQ(grid.offset(nx - 1, ny - 1, nz - 1), static_cast<std::size_t>(cells - 1));
    EXPECT_EQ(grid.offset(2047, 1, 3), std::size_t{2047} * 2048 * 1024 + 1024 + 3);
}

TEST_F(LargeGrid, ReaderAcceptsItUnderASixtyFourBitLimitWithoutAllocating) {
    // One byte below the estimate: the reader accepts the file but creates neither the
    // grid nor the cell lists (the run will be refused); the boxes are still counted.
    ConfigText c;
    c.maxMemory = std::to_string(totalEstimate - 1);
    c.cells = "2048 2048 1024";
    c.pmlLayers = "8";
    c.transmitterBoxes = {"0 0 0 2047 2047 1023 1"};  // every cell: 2^32
    c.receiverBoxes = {"0 0 512 2047 2047 512 6 1"};  // one plane: 2^22
    const std::string directory = makeTemporaryDirectory("velmora-large");
    writeFile(directory + "/sim.cfg", c.text());
    CapturedConsole console;
    const int read = runCatchingProcessEnd([&] { readConfiguration(directory, directory + "/sim.cfg"); });
    ASSERT_EQ(read, returnedNormally) << console.error();
    EXPECT_EQ(config.maxMemory, totalEstimate - 1);
    EXPECT_EQ(fieldStorageTally.bytes, 0);
    EXPECT_EQ(scene.materialGrid.values, nullptr);
    EXPECT_TRUE(scene.transmitterCells.empty());
    EXPECT_TRUE(scene.receiverCells.empty());
    const std::string summary = console.output();
    EXPECT_NE(summary.find("Number of cells:\t2048\t2048\t1024\n"), std::string::npos);
    EXPECT_NE(summary.find("Number of tranmsitters: 4294967296\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Number of receivers: 4194304\n"), std::string::npos);

    const int limited = runCatchingProcessEnd(
        [] { checkMemoryLimit(estimateStorage(config.nx, config.ny, config.nz, config.pmlLayers), config.maxMemory); });
    EXPECT_EQ(limited, -1);
    EXPECT_EQ(console.error(),
              "Sorry,you tried to allocate 133.90 Gbytes, but only 133.90 Gbytes are allowed. Terminating.\n");
    std::filesystem::remove_all(directory);
}

TEST_F(LargeGrid, MemoryReportAtExactlyTheLimit) {
    CapturedConsole console;
    const int code =
        runCatchingProcessEnd([] { checkMemoryLimit(estimateStorage(nx, ny, nz, layers), totalEstimate); });
    EXPECT_EQ(code, returnedNormally);
    EXPECT_EQ(console.output(),
              "Memory requirements:\nSimSpace:\t117.25 GBytes\t(87.6%)\nPMLSpace:\t16.64 GBytes\t(12.4%)\n"
              "----------------------------------------\nSum:\t\t133.90 GBytes\t(100.0%)\n\n");
}

}  // namespace
}  // namespace velmora::testing
