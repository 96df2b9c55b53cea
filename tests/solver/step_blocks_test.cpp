// The order of a block of steps (step_blocks.h) on a model of the rows' levels: every
// update must find the rows it reads and the rows it overwrites at the levels the plain
// order of the steps gives them, every row must end the block at its last step, and two
// parts of blocks that the step's team may run at once must not touch a row the other
// writes.
#include "velmora/solver/fast/step_blocks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace velmora::fast {
namespace {

// A part of a block: chunk c's own part (seam false) or the seam at chunk c's start.
struct Part {
    int block, c;
    bool seam;
};

// Rows as (field, plane, row), field 0 magnetic, 1 electric.
using Row = std::tuple<int, int, int>;

struct Model {
    int I0, I1, J0, J1, rows, steps;
    std::vector<int> boundaries;
    std::vector<int> level[2];  // per field, (I - I0) * rows + J - J0: steps done in the block run
    std::string fault;

    int& at(int field, int I, int J) { return level[field][static_cast<std::size_t>((I - I0) * (J1 - J0) + J - J0)]; }
    bool inBox(int I, int J) const { return I0 <= I && I < I1 && J0 <= J && J < J1; }

    // A neighbour row's level must be `want` (rows beyond the box are walls).
    void expect(int field, int I, int J, int want, const char* what) {
        if (!inBox(I, J) || !fault.empty()) return;
        if (at(field, I, J) != want)
            fault = std::string(what) + " at plane " + std::to_string(I) + " row " + std::to_string(J) + ": level " +
                    std::to_string(at(field, I, J)) + ", wanted " + std::to_string(want);
    }

    std::vector<PlaneRanges> ranges(const Part& part) const {
        std::vector<PlaneRanges> r;
        for (int s = 0; s < steps; ++s)
            r.push_back(part.seam ? seamPart(boundaries, part.c, s) : chunkPart(boundaries, part.c, s));
        return r;
    }

    // Runs a part on the model, steps numbered from the block's first.
    void run(const Part& part) {
        const int base = part.block * steps;
        const std::vector<PlaneRanges> r = ranges(part);
        forEachUpdate(steps, r.data(), J0, J1, rows, [&](int s, int I, int j0, int j1, bool magnetic, bool electric) {
            const int n = base + s;
            for (int J = j0; J < j1; ++J) {
                if (magnetic) {
                    expect(0, I, J, n, "magnetic update's own row");
                    for (auto [dI, dJ] : {std::pair{0, 0}, {1, 0}, {0, 1}}) expect(1, I + dI, J + dJ, n, "H reads E");
                    if (inBox(I, J)) at(0, I, J) = n + 1;
                }
                if (electric) {
                    expect(1, I, J, n, "electric update's own row");
                    for (auto [dI, dJ] : {std::pair{0, 0}, {-1, 0}, {0, -1}})
                        expect(0, I + dI, J + dJ, n + 1, "E reads H");
                    if (inBox(I, J)) at(1, I, J) = n + 1;
                }
            }
        });
    }

    // The rows a part reads and the rows it writes.
    void touched(const Part& part, std::set<Row>& reads, std::set<Row>& writes) const {
        const std::vector<PlaneRanges> r = ranges(part);
        forEachUpdate(steps, r.data(), J0, J1, rows, [&](int, int I, int j0, int j1, bool magnetic, bool electric) {
            for (int J = j0; J < j1; ++J) {
                if (magnetic) {
                    writes.insert({0, I, J});
                    for (auto [dI, dJ] : {std::pair{0, 0}, {1, 0}, {0, 1}}) reads.insert({1, I + dI, J + dJ});
                }
                if (electric) {
                    writes.insert({1, I, J});
                    for (auto [dI, dJ] : {std::pair{0, 0}, {-1, 0}, {0, -1}}) reads.insert({0, I + dI, J + dJ});
                }
            }
        });
    }
};

// Whether the team runs part a before part b starts (step_team.h: a chunk's first call
// waits for the second calls of the chunk and the next one in the step before, a second
// call for the first calls of the chunk and the one before in its step and for the
// second calls of the chunk and both beside it in the step before), closed transitively.
bool before(const Part& a, const Part& b, int chunks) {
    // Direct predecessors of b.
    std::vector<Part> direct;
    if (!b.seam) {
        if (b.block == 0) return false;
        for (int c : {b.c, b.c + 1})
            if (c < chunks) direct.push_back({b.block - 1, c, true});
    } else {
        for (int c : {b.c - 1, b.c})
            if (c >= 0) direct.push_back({b.block, c, false});
        if (b.block > 0)
            for (int c : {b.c - 1, b.c, b.c + 1})
                if (c >= 0 && c < chunks) direct.push_back({b.block - 1, c, true});
    }
    for (const Part& d : direct)
        if ((d.block == a.block && d.c == a.c && d.seam == a.seam) || before(a, d, chunks)) return true;
    return false;
}

struct BlockCase {
    int I0, I1, J0, J1, rows, steps;
    std::vector<int> boundaries;
};

TEST(StepBlocksTest, EveryUpdateFindsItsRowsAtThePlainOrdersLevels) {
    const BlockCase cases[] = {
        {-2, 9, -2, 7, 3, 3, {-2, 9}},              // one chunk: the wave and the tiles alone
        {0, 18, 0, 10, 3, 3, {0, 6, 12, 18}},       // three chunks of exactly twice the steps
        {-3, 20, -1, 9, 4, 2, {-3, 2, 9, 13, 20}},  // uneven chunks, the first of the box's width
        {0, 10, 0, 5, 5, 1, {0, 3, 5, 10}},         // one step: the step's own order
        {0, 16, 0, 11, 4, 4, {0, 8, 16}},           // tiles of as many rows as steps
        {0, 12, 0, 6, 50, 2, {0, 4, 8, 12}},        // one tile
    };
    for (const BlockCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "planes " << k.I0 << ".." << k.I1 << ", " << k.boundaries.size() - 1
                                          << " chunks, " << k.steps << " steps, tiles of " << k.rows);
        ASSERT_TRUE(blockFitsChunks(k.boundaries, k.steps));
        const int chunks = static_cast<int>(k.boundaries.size()) - 1;
        constexpr int blocks = 3;
        // Two orders the team may run the parts in: chunk by chunk up, and down.
        for (bool down : {false, true}) {
            Model m{k.I0, k.I1, k.J0, k.J1, k.rows, k.steps, k.boundaries, {}, {}};
            for (auto& l : m.level) l.assign(static_cast<std::size_t>((k.I1 - k.I0) * (k.J1 - k.J0)), 0);
            for (int b = 0; b < blocks; ++b)
                for (bool seam : {false, true})
                    for (int i = 0; i < chunks; ++i) m.run({b, down ? chunks - 1 - i : i, seam});
            ASSERT_EQ(m.fault, "");
            for (int f = 0; f < 2; ++f)
                for (int l : m.level[f]) ASSERT_EQ(l, blocks * k.steps);
        }
        // Parts the team may run at once touch apart.
        Model m{k.I0, k.I1, k.J0, k.J1, k.rows, k.steps, k.boundaries, {}, {}};
        std::vector<Part> parts;
        for (int b = 0; b < blocks; ++b)
            for (bool seam : {false, true})
                for (int c = 0; c < chunks; ++c) parts.push_back({b, c, seam});
        std::vector<std::set<Row>> reads(parts.size()), writes(parts.size());
        for (std::size_t p = 0; p < parts.size(); ++p) m.touched(parts[p], reads[p], writes[p]);
        for (std::size_t p = 0; p < parts.size(); ++p)
            for (std::size_t q = p + 1; q < parts.size(); ++q) {
                if (before(parts[p], parts[q], chunks) || before(parts[q], parts[p], chunks)) continue;
                for (const Row& w : writes[p])
                    ASSERT_FALSE(reads[q].count(w) || writes[q].count(w))
                        << "parts " << p << " and " << q << " at once, plane " << std::get<1>(w);
                for (const Row& w : writes[q]) ASSERT_FALSE(reads[p].count(w)) << "parts " << q << " and " << p;
            }
    }
}

TEST(StepBlocksTest, BlocksNeedChunksOfTwiceTheirSteps) {
    EXPECT_TRUE(blockFitsChunks({0, 5}, 16));
    EXPECT_TRUE(blockFitsChunks({0, 6, 12}, 3));
    EXPECT_FALSE(blockFitsChunks({0, 6, 11}, 3));
    EXPECT_FALSE(blockFitsChunks({0, 5, 12}, 3));
}

}  // namespace
}  // namespace velmora::fast
