// The decorations' grid: which cell a prop falls into (through the grid's matrix, the far edges
// in the last column and row), props outside, and the cell's reordering on removal.
#include "client/View/Helper/ObjectGrid.h"
#include "client/View/TownView.h"
#include "core/MT19937.h"
#include "database/TownMap/DecoObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Client::ObjectGrid;

Core::RefPtr<Database::DecoObject> propAt(float x, float z)
{
    auto record = Core::makeRef<Database::DecoObject>();
    record->initialize(nullptr, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, 0, z, 1}}}, 1);
    return record;
}

// Bounds 0 … 200 on x and z with cells of 25: 200 × 0.5 / 25 = 4 columns and 4 rows of 50.
ObjectGrid grid(const kit::Matrix4& toWorld = kit::identity4())
{
    return ObjectGrid({0, 0, 0, 0}, {200, 10, 200, 0}, {25, 0, 25, 0}, toWorld);
}

TEST(ObjectGridTest, CellsByPositionWithTheFarEdgesInTheLastCell)
{
    const ObjectGrid cells = grid();
    EXPECT_EQ(cells.columns(), 4);
    EXPECT_EQ(cells.rows(), 4);
    EXPECT_EQ(cells.cells().size(), 16u);
    const struct {
        float x, z;
        std::int32_t cell;
    } cases[] = {
        {0, 0, 0}, {49, 0, 0}, {50, 0, 1}, {10, 60, 4}, {199, 199, 15},
        // The far edge and beyond: the last column or row, never the next row's first cell.
        {200, 10, 3}, {200, 200, 15}, {500, 60, 7},
        // Before the grid: the first column or row.
        {-30, -30, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cells.cellIndex(*propAt(c.x, c.z)), c.cell) << c.x << ", " << c.z;
    }
}

TEST(ObjectGridTest, ThePositionGoesThroughTheGridsMatrix)
{
    kit::Matrix4 shift = kit::identity4();
    shift[12] = 100.0f; // row-vector translation: x + 100
    shift[14] = 50.0f;
    const ObjectGrid cells = grid(shift);
    EXPECT_EQ(cells.cellIndex(*propAt(0, 0)), 1 * 4 + 2);
}

TEST(ObjectGridTest, AnEmptyGridTakesNothingAndRemovalFillsTheGap)
{
    ObjectGrid empty({0, 0, 0, 0}, {20, 0, 20, 0}, {25, 0, 25, 0}, kit::identity4());
    EXPECT_EQ(empty.cellIndex(*propAt(5, 5)), -1);
    empty.insert(propAt(5, 5).get());
    EXPECT_TRUE(empty.cells().empty());

    ObjectGrid cells = grid();
    const auto a = propAt(1, 1);
    const auto b = propAt(2, 2);
    const auto c = propAt(3, 3);
    for (const auto& prop : {a, b, c}) {
        cells.insert(prop.get());
    }
    cells.remove(a.get());
    ASSERT_EQ(cells.cells()[0].size(), 2u);
    EXPECT_EQ(cells.cells()[0][0].get(), c.get());
    EXPECT_EQ(cells.cells()[0][1].get(), b.get());
}

TEST(ObjectGridTest, TheShuffleOfACellDependsOnlyOnTheSeedAndItsContents)
{
    std::vector<int> first{1, 2, 3, 4, 5, 6, 7};
    std::vector<int> second = first;
    Core::MT19937 one(7);
    Core::MT19937 two(7);
    Client::TownView::shuffle(first, one);
    Client::TownView::shuffle(second, two);
    EXPECT_EQ(first, second);
}

} // namespace
