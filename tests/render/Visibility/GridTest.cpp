// The grid of columns: where entries land, the column boxes, culls that report whole columns
// and ray queries that test a column's members only through its box.
#include "VisibilityFixture.h"

#include "render/Visibility/Grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace VisibilityTest;
using Visibility::Grid;
using Visibility::GridState;
using Visibility::Hits;

// The client's grid: 2100 × 2100 with half cells of 50, so 21 × 21 columns of 100.
Core::RefPtr<Grid> townGrid()
{
    return Core::makeRef<Grid>(box(-300, -10, -1800, 1800, 100, 300), Vector4{50, 50, 50, 0});
}

Core::RefPtr<GridState> makeState(Grid& grid)
{
    return Core::RefPtr<GridState>::adopt(
        static_cast<GridState*>(grid.create(Visibility::State::kTypeName, nullptr).release()));
}

// An orthographic view from above: clip x = (x − cx) / half, clip y = (z − cz) / half, depth
// from y (any height inside).
void lookDownAt(GridState& state, float cx, float cz, float half)
{
    kit::Matrix4 view{};
    view[0] = 1; // x → view x
    view[9] = 1; // z → view y
    view[12] = -cx;
    view[13] = -cz;
    view[15] = 1;
    kit::Matrix4 projection = kit::identity4();
    projection[0] = 1 / half;
    projection[5] = 1 / half;
    projection[10] = 0;
    projection[14] = 0.5f;
    state.setView(view);
    state.setProjection(projection);
}

TEST(VisibilityGrid, TheTownGridHas21By21ColumnsAndEntriesLandUnderTheirOrigin)
{
    const auto grid = townGrid();
    EXPECT_EQ(grid->columns(), 21);
    EXPECT_EQ(grid->rows(), 21);
    struct Case {
        float x;
        float z;
        int block;
    };
    const Case cases[] = {
        {-300, -1800, 0},  {1799, 299, 440},  {-201, -1800, 0},   {-199, -1800, 1},  {-300, -1699, 21},
        {1800, -1800, 20}, {-300, 300, 420},  {1800, 300, 440},   {5000, 5000, 440}, {-5000, -5000, 0},
        {750, -750, 220},  {-5000, 0, 18 * 21},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid->blockIndexAt(c.x, c.z), c.block) << c.x << ", " << c.z;
    }

    Thing thing;
    const anim::Transform far = movedTo(1799, 50, 299);
    const auto entry = boxEntry(*grid, box(-1, -1, -1, 1, 1, 1), &far, &thing);
    grid->add(entry.get());
    EXPECT_EQ(grid->blockOf(entry.get()), 440);
    EXPECT_EQ(entry->owner(), grid.get());
    EXPECT_EQ(grid->block(440).box(), box(1798, 49, 298, 1800, 51, 300)) << "grown at once";
    EXPECT_TRUE(grid->block(440).isDirty());
    EXPECT_EQ(grid->block(440).stamp(), 1);
    EXPECT_EQ(grid->block(440).boxEntry()->userData(), &grid->block(440));
    EXPECT_EQ(grid->block(440).boxEntry()->owner(), nullptr);

    // Moving the entry re-bins it through its owner; its origin decides, not its box.
    const anim::Transform home = movedTo(-300, 0, -1800);
    entry->setTransform(&home);
    EXPECT_EQ(grid->blockOf(entry.get()), 0);
    EXPECT_EQ(grid->block(440).stamp(), 2);
    entry->setAabb(box(500, 0, 500, 501, 1, 501));
    EXPECT_EQ(grid->blockOf(entry.get()), 0);
    EXPECT_TRUE(grid->block(0).members().contains(entry.get()));
}

TEST(VisibilityGrid, ACullReportsWholeColumnsAndEmptiedColumnsNever)
{
    const auto grid = townGrid();
    const auto state = makeState(*grid);
    Thing a;
    Thing b;
    Thing c;
    // a and b share column (7, 7) (x 400 … 500, z −1100 … −1000); c stands in column (15, 15).
    const anim::Transform atA = movedTo(410, 0, -1090);
    const anim::Transform atB = movedTo(490, 0, -1010);
    const anim::Transform atC = movedTo(1250, 0, -250);
    const auto unit = box(-2, -2, -2, 2, 2, 2);
    const auto ea = boxEntry(*grid, unit, &atA, &a);
    const auto eb = boxEntry(*grid, unit, &atB, &b);
    const auto ec = boxEntry(*grid, unit, &atC, &c);
    for (const auto& e : {ea, eb, ec}) {
        grid->add(e.get());
    }
    const int column = 7 * 21 + 7;
    EXPECT_EQ(grid->blockOf(ea.get()), column);
    EXPECT_EQ(grid->blockOf(eb.get()), column);

    // A view of x 400 … 420 and z −1100 … −1080 touches a's box only, yet reports b too.
    lookDownAt(*state, 410, -1090, 10);
    grid->cull(state.get());
    ASSERT_EQ(state->groupCount(), 1);
    EXPECT_EQ(state->groupBounds(0), grid->block(column).boxEntry());
    EXPECT_EQ(state->groupSizeHint(0), 0);
    EXPECT_EQ(state->groupStamp(0), 2);
    EXPECT_FALSE(grid->block(column).isDirty());
    EXPECT_EQ(grid->block(column).box(), box(408, -2, -1092, 492, 2, -1008));
    std::vector<Core::ReferencedObject*> found;
    state->collectGroup(0, found);
    std::sort(found.begin(), found.end());
    std::vector<Core::ReferencedObject*> both{&a, &b};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(found, both);

    // A view of everything reports both columns in block order.
    lookDownAt(*state, 750, -750, 1100);
    grid->cull(state.get());
    ASSERT_EQ(state->groupCount(), 2);
    EXPECT_EQ(state->groupBounds(1), grid->block(15 * 21 + 15).boxEntry());

    // Removal keeps the box until the next cull; an emptied column is then empty and unreported.
    grid->remove(ea.get());
    grid->remove(eb.get());
    EXPECT_EQ(grid->blockOf(ea.get()), -1);
    EXPECT_EQ(ea->owner(), nullptr);
    EXPECT_EQ(grid->block(column).box(), box(408, -2, -1092, 492, 2, -1008));
    grid->cull(state.get());
    EXPECT_TRUE(grid->block(column).box().isEmpty());
    ASSERT_EQ(state->groupCount(), 1);
    EXPECT_EQ(state->groupBounds(0), grid->block(15 * 21 + 15).boxEntry());
    EXPECT_EQ(state->groupBounds(5), nullptr);
}

TEST(VisibilityGrid, RaysTestTheMembersOfTheColumnsTheyHitAndDestroyedEntriesLeave)
{
    const auto grid = townGrid();
    const auto state = makeState(*grid);
    Thing a;
    Thing b;
    const anim::Transform atA = movedTo(450, 0, -1050);
    const anim::Transform atB = movedTo(650, 0, -1050);
    const auto unit = box(-2, -2, -2, 2, 2, 2);
    auto ea = boxEntry(*grid, unit, &atA, &a);
    auto eb = boxEntry(*grid, unit, &atB, &b);
    grid->add(ea.get());
    grid->add(eb.get());

    // Along z through both columns' x: a first, then b, sorted.
    Hits hits;
    EXPECT_TRUE(grid->rayQuery({0, 0, -1050, 1}, {1, 0, -1050, 1}, hits, true));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].userData, &a);
    EXPECT_EQ(hits[1].userData, &b);
    EXPECT_FLOAT_EQ(hits[0].distance, 448);

    // Moved within its column: the column box grows to the new place at once and shrinks only
    // at the next cull.
    const int column = grid->blockOf(eb.get());
    const anim::Transform moved = movedTo(650, 0, -1090);
    eb->setTransform(&moved);
    EXPECT_EQ(grid->blockOf(eb.get()), column);
    EXPECT_EQ(grid->block(column).box(), box(648, -2, -1092, 652, 2, -1048));
    hits.clear();
    EXPECT_TRUE(grid->rayQuery({650, 0, -1200, 1}, {650, 0, -1000, 1}, hits, false));
    EXPECT_FLOAT_EQ(hits.at(0).point.z, -1092);

    // Only the columns of the last cull for the visible query.
    lookDownAt(*state, 450, -1050, 20);
    grid->cull(state.get());
    ASSERT_EQ(state->groupCount(), 1);
    hits.clear();
    EXPECT_FALSE(grid->rayQueryVisible(state.get(), {650, 10, -1090, 1}, {650, 0, -1090, 1}, hits, true));
    EXPECT_TRUE(grid->rayQueryVisible(state.get(), {450, 10, -1050, 1}, {450, 0, -1050, 1}, hits, true));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].userData, &a);

    // A destroyed entry leaves its column; one outliving the grid forgets it.
    ea.reset();
    EXPECT_TRUE(grid->block(grid->blockIndexAt(450, -1050)).members().empty());
    EXPECT_EQ(eb->owner(), grid.get());
}

TEST(VisibilityGrid, ARayMissingAColumnsBoxTestsNoneOfItsMembers)
{
    // A member whose origin lies in one column but whose box reaches into the next: the column
    // box encloses it, so a ray through the far end finds it only through its own column.
    const auto grid = townGrid();
    Thing wide;
    const anim::Transform at = movedTo(450, 0, -1050);
    auto entry = boxEntry(*grid, box(-2, -2, -2, 120, 2, 2), &at, &wide);
    grid->add(entry.get());
    Hits hits;
    EXPECT_TRUE(grid->rayQuery({560, 10, -1050, 1}, {560, 0, -1050, 1}, hits, false));

    // An entry whose box the column box does not enclose (grown after the add without an update:
    // the column keeps its old box) is not found where the column box is missed.
    Visibility::AabbVisible& raw = *entry;
    raw.aabb() = box(-2, -2, -2, 300, 2, 2);
    hits.clear();
    EXPECT_FALSE(grid->rayQuery({700, 10, -1050, 1}, {700, 0, -1050, 1}, hits, false));
    Vector4 point;
    EXPECT_TRUE(entry->intersectsRay(Visibility::Base::makeRay({700, 10, -1050, 1}, {700, 0, -1050, 1}), point))
        << "the member itself lies under the ray";
}

TEST(VisibilityGrid, AnEntrySitsInOneBlockAndForgetsAGridItOutlives)
{
    auto grid = townGrid();
    anim::Transform at = movedTo(0, 0, 0);
    auto entry = boxEntry(*grid, box(-1, -1, -1, 1, 1, 1), &at, nullptr);
    grid->add(entry.get());
    const int first = grid->blockOf(entry.get());
    // Moved behind the grid's back and added again: it leaves its old block.
    at = movedTo(1000, 0, 0);
    grid->add(entry.get());
    EXPECT_NE(grid->blockOf(entry.get()), first);
    EXPECT_TRUE(grid->block(first).members().empty());

    auto other = Core::makeRef<Grid>(box(0, 0, 0, 100, 10, 100), Vector4{50, 50, 50, 0});
    other->add(entry.get());
    EXPECT_EQ(grid->blockOf(entry.get()), -1) << "it left the first grid";
    EXPECT_EQ(entry->owner(), other.get());
    other.reset();
    EXPECT_EQ(entry->owner(), nullptr);
    entry.reset();
}

} // namespace
