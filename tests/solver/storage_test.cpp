// The storage catalogue: byte tally, allocation order, extents, initial values, release.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/solver/solver_fixture.h"

namespace velmora::testing {
namespace {

using StorageTest = SolverTest;

// The tally already holds materialGrid from allocateScene when allocateFieldStorage adds the
// catalogue's grids, so each total covers both.
TEST_F(StorageTest, TallyOfMaterialGridAndCatalogueMatchesTheKnownTotals) {
    // nx = ny = nz = 10: 300,648 bytes with two layers, 73,864 without layers (where
    // many grids have a zero extent and must still be allocated).
    const struct {
        int layers;
        long long bytes;
    } cases[] = {{2, 300648}, {0, 73864}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layers);
        // The fixture resets only around the whole test; without this reset the second case would
        // start with the first one's storage and tally.
        resetProcessState();
        BoxScene box;
        box.nx = box.ny = box.nz = 10;
        box.layers = c.layers;
        allocateScene(box);
        allocateFieldStorage();
        EXPECT_EQ(fieldStorageTally.bytes, c.bytes);
    }
}

// The 174 entries are 6 SimSpace fields, 72 split parts (12 for each of 6 slabs), 36 sigma grids
// (6 each), 18 stretch grids (3 each), 6 material grids and 36 integrals (6 each).
TEST_F(StorageTest, CatalogueHoldsEveryGridOnceInAllocationOrder) {
    BoxScene box;
    allocateScene(box);
    allocateFieldStorage();
    const std::vector<CatalogueEntry> entries = fieldCatalogue();
    ASSERT_EQ(entries.size(), 174u);
    // Most positions sit at the edges of these groups. Split parts go slab by slab in the order X,
    // Z, Y, so pmlZLow, the third slab, starts at 6 + 2 * 12 = 30 and pmlYLow at 6 + 4 * 12 = 54.
    // Sigma and stretch grids alternate between the low and high slab of an axis instead: sigmaX
    // at 78 and 79, then sigmaY from 80.
    const struct {
        std::size_t position;
        const char* name;
    } expected[] = {
        {0, "Ex"},
        {5, "Hz"},
        {6, "pmlXLow.Exy"},
        {11, "pmlXLow.Ezy"},
        {12, "pmlXLow.Hxy"},
        {17, "pmlXLow.Hzy"},
        {18, "pmlXHigh.Exy"},
        {30, "pmlZLow.Exy"},
        {54, "pmlYLow.Exy"},
        {77, "pmlYHigh.Hzy"},
        {78, "pmlXLow.sigmaX"},
        {79, "pmlXHigh.sigmaX"},
        {80, "pmlXLow.sigmaY"},
        {84, "pmlXLow.sigmaStarX"},
        {89, "pmlXHigh.sigmaStarZ"},
        {90, "pmlZLow.sigmaX"},
        {101, "pmlZHigh.sigmaStarZ"},
        {102, "pmlYLow.sigmaX"},
        {113, "pmlYHigh.sigmaStarZ"},
        {114, "pmlXLow.stretchX"},
        {115, "pmlXHigh.stretchX"},
        {119, "pmlXHigh.stretchZ"},
        {120, "pmlZLow.stretchX"},
        {131, "pmlYHigh.stretchZ"},
        {132, "pmlXLow.material"},
        {137, "pmlYHigh.material"},
        {138, "pmlXLow.ExyInt"},
        {143, "pmlXLow.EzyInt"},
        {144, "pmlXHigh.ExyInt"},
        {173, "pmlYHigh.EzyInt"},
    };
    for (const auto& e : expected) EXPECT_EQ(entries[e.position].name, e.name) << "position " << e.position;

    std::set<const void*> grids;
    std::set<std::string> names;
    int stretchGrids = 0, indexGrids = 0;
    for (const CatalogueEntry& entry : entries) {
        // An entry has one of two grid types, so the addresses are compared as plain pointers; a
        // grid listed twice would leave the set smaller than 174.
        grids.insert(entry.grid != nullptr ? static_cast<const void*>(entry.grid) : entry.indexGrid);
        names.insert(entry.name);
        if (entry.indexGrid != nullptr) ++indexGrids;
        if (entry.fill == 1.0f) {
            ++stretchGrids;
            EXPECT_NE(entry.name.find("stretch"), std::string::npos) << entry.name;
        }
    }
    EXPECT_EQ(grids.size(), 174u);
    EXPECT_EQ(names.size(), 174u);
    EXPECT_EQ(stretchGrids, 18);
    EXPECT_EQ(indexGrids, 6);
}

// Three different edge lengths make a swapped axis show. With two layers the padded box is 7 by 8
// by 9: X slabs take 2 by 8 by 9 cells, Z slabs 3 by 8 by 2 and Y slabs 3 by 2 by 5. Electric
// grids can be one longer along some axes, as Exy in pmlXLow with 2 by 9 by 10.
TEST_F(StorageTest, GridsHaveTheExtentsOfTheirSlab) {
    BoxScene box;
    box.nx = 3;
    box.ny = 4;
    box.nz = 5;
    box.layers = 2;
    allocateScene(box);
    allocateFieldStorage();
    const struct {
        const Grid3& grid;
        int d1, d2, d3;
    } cases[] = {
        {fields.Ex, 3, 4, 5},
        {fields.pmlXLow.Exy, 2, 9, 10},
        {fields.pmlXLow.Hzy, 2, 8, 9},
        {fields.pmlXHigh.Eyz, 3, 9, 10},
        {fields.pmlXHigh.stretchZ, 2, 8, 9},
        {fields.pmlZLow.Ezx, 3, 9, 2},
        {fields.pmlZLow.sigmaY, 3, 8, 2},
        {fields.pmlZHigh.EzyInt, 3, 9, 3},
        {fields.pmlZHigh.Hxz, 3, 8, 2},
        {fields.pmlYLow.Exz, 3, 2, 5},
        {fields.pmlYLow.Hyx, 3, 2, 5},
        {fields.pmlYHigh.ExyInt, 3, 3, 5},
        {fields.pmlYHigh.sigmaStarY, 3, 2, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.grid.d1, c.d1);
        EXPECT_EQ(c.grid.d2, c.d2);
        EXPECT_EQ(c.grid.d3, c.d3);
    }
    EXPECT_EQ(fields.pmlXHigh.material.d1, 2);
    EXPECT_EQ(fields.pmlXHigh.material.d2, 8);
    EXPECT_EQ(fields.pmlXHigh.material.d3, 9);
}

TEST_F(StorageTest, StretchGridsStartAtOneAndEverythingElseAtZero) {
    BoxScene box;
    box.nx = 3;
    box.ny = 4;
    box.nz = 5;
    allocateScene(box);
    allocateFieldStorage();
    for (const CatalogueEntry& entry : fieldCatalogue()) {
        SCOPED_TRACE(entry.name);
        if (entry.indexGrid != nullptr) {
            const IndexGrid3& g = *entry.indexGrid;
            for (std::size_t n = 0; n < g.size(); ++n) ASSERT_EQ(g.values[n], 0);
            continue;
        }
        const Grid3& g = *entry.grid;
        // An empty grid would pass the loop below unchecked and leave no last element to read.
        ASSERT_GT(g.size(), 0u);
        for (std::size_t n = 0; n < g.size(); ++n) ASSERT_EQ(g.values[n], entry.fill);
        EXPECT_EQ(g[g.d1 - 1][g.d2 - 1][g.d3 - 1], entry.fill);  // the last element of the last row
    }
}

TEST_F(StorageTest, ReleaseFreesTheSlabGridsAndKeepsSimSpace) {
    BoxScene box;
    allocateScene(box);
    allocateFieldStorage();
    fields.Ez[1][2][3] = 7.0f;
    // The tally counts what was allocated, so the release must leave it as it was.
    const std::int64_t tally = fieldStorageTally.bytes;
    releaseSlabGrids();
    for (const CatalogueEntry& entry : fieldCatalogue()) {
        const bool released =
            entry.grid != nullptr ? entry.grid->planes == nullptr : entry.indexGrid->planes == nullptr;
        // Slab grids are named with their slab and a dot, as pmlXLow.Exy, while SimSpace names
        // such as Ex have no dot.
        const bool simSpace = entry.name.find('.') == std::string::npos;
        EXPECT_EQ(released, !simSpace) << entry.name;
    }
    EXPECT_EQ(fields.Ez[1][2][3], 7.0f);
    EXPECT_EQ(fieldStorageTally.bytes, tally);
}

}  // namespace
}  // namespace velmora::testing
