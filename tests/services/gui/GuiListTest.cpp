// Lists over the fixture movie: a list of 8 rows with arrows, knob (track 100, knob minimum 6),
// wheel area, marker and background rows, and a grid of 4 rows of 5. Rows are filled from the
// first visible record, the current record moves with keys, scrolling and the knob, and row
// presses select as the flags say.
#include "ControlFixture.h"

#include "services/gui/Elements/GuiList.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace GuiTest {
namespace {

using NGFxGUI::GuiList;
using NGFxGUI::GuiListItem;

// Only messages of this id are watched, so the lines that dispatch() returns hold just the message
// number, such as "5".
constexpr std::int32_t kListId = 700;

class GuiListTest : public ControlFixture {
protected:
    // Record i gets the id 100 + i and a letter that starts again at A after 26 records, so index
    // 8 reads "record I" and has the id 108. The flags are handed to the list when it is created,
    // and a test may overwrite them later.
    GuiList* makeList(std::uint32_t flags, std::int32_t records, const char* path = "_level0.screen.list",
                      std::uint32_t rows = 8, std::uint32_t columns = 1)
    {
        GuiList* list = screen->createList(path, kListId, GuiList::defaultRowFactory(), rows, columns, flags);
        EXPECT_NE(list, nullptr);
        for (std::int32_t i = 0; i < records; ++i) {
            const std::u16string text = u"record " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
            list->addTextItem(text.c_str(), 100 + i, 0xFFFFFF, 0);
        }
        list->fillRows();
        watch(kListId);
        // Delivers what the setup posted, so that the next dispatch() of a test returns only the
        // messages of its own steps.
        dispatch();
        return list;
    }

    // Reads the flag of the records and not the look of the rows, so records scrolled out of view
    // count as well.
    std::set<std::int32_t> selected(const GuiList& list) const
    {
        std::set<std::int32_t> indices;
        for (std::int32_t i = 0; i < list.itemCount(); ++i) {
            if (list.itemAt(i)->selected) {
                indices.insert(i);
            }
        }
        return indices;
    }
};

TEST_F(GuiListTest, NextScrollsOneRowAndTheLastPageDoesNotScrollFurther)
{
    GuiList* list = makeList(GuiList::kScrollControls, 20);
    EXPECT_EQ(list->currentIndex(), 0) << "the first text record becomes current";
    list->selectIndex(7, -1, true);
    EXPECT_EQ(list->firstVisibleIndex(), 0);
    list->selectNext();
    EXPECT_EQ(list->currentIndex(), 8);
    EXPECT_EQ(list->firstVisibleIndex(), 1);
    EXPECT_EQ(variable("list.list_item_0.button_set.mctext.textfeld.text"), movie::Value(u"record B"))
        << "the rows show the records from the first visible one";
    EXPECT_EQ(variable("list.list_item_7.button_set.mctext.textfeld.text"), movie::Value(u"record I"));

    list->selectIndex(19, -1, true);
    EXPECT_EQ(list->firstVisibleIndex(), 12);
    list->scrollDown();
    EXPECT_EQ(list->firstVisibleIndex(), 12) << "12 is the last page of 20 records in 8 rows";
    list->scrollUp();
    EXPECT_EQ(list->firstVisibleIndex(), 11);
}

TEST_F(GuiListTest, SelectingInAGridMovesTheFirstVisibleIndexByWholeRows)
{
    GuiList* list = makeList(0, 30, "_level0.screen.grid", 4, 5);
    // Record 23 lies in grid row 4 (23 / 5). With 4 rows visible the window must start at row 1,
    // which is index 5, and not at 20, the start of the record's own row.
    list->selectIndex(23, -1, true);
    EXPECT_EQ(list->currentIndex(), 23);
    EXPECT_EQ(list->firstVisibleIndex(), 5);
    list->selectIndex(2, -1, true);
    EXPECT_EQ(list->firstVisibleIndex(), 0);
    EXPECT_EQ(selected(*list), std::set<std::int32_t>{2}) << "the current record is the only selected one";
}

TEST_F(GuiListTest, RecordsThatAreNotEnabledAreSkipped)
{
    GuiList* list = makeList(0, 6);
    list->itemAt(2)->enabled = false;
    list->itemAt(3)->enabled = false;
    list->selectIndex(1, -1, true);
    // From 1 the step passes over 2 and 3 to 4, and the step back passes over them again to 1.
    list->selectNext();
    EXPECT_EQ(list->currentIndex(), 4);
    list->selectPrevious();
    EXPECT_EQ(list->currentIndex(), 1);
    list->selectIndex(2, -1, true);
    EXPECT_EQ(list->currentIndex(), 4) << "selecting moves on to the next enabled record";
    // With the last record disabled too, the search runs off the end and the current record has to
    // stay where it was.
    list->itemAt(5)->enabled = false;
    list->selectNext();
    EXPECT_EQ(list->currentIndex(), 4) << "no enabled record follows";
}

TEST_F(GuiListTest, PressingARowSelectsAsTheFlagsSay)
{
    // Row 3 is pressed in each case. Without flags it becomes the only selection. A toggle
    // switches the selected 3 off, and without multi-select record 1 goes with it. Multi-select
    // alone adds 3 to what is there, and the last flag leaves the selection as it was.
    const struct {
        std::uint32_t flags;
        std::set<std::int32_t> before;
        std::set<std::int32_t> after;
    } cases[] = {
        {0, {1, 3}, {3}},
        {GuiList::kPressToggles, {1, 3}, {}},
        {GuiList::kPressToggles | GuiList::kMultiSelect, {1, 3}, {1}},
        {GuiList::kMultiSelect, {1}, {1, 3}},
        {GuiList::kPressKeepsSelection, {1}, {1}},
    };
    GuiList* list = makeList(0, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        list->flags = c.flags;
        // Must come before the loop, since selecting a record changes the selected flags that the
        // loop then sets to the wanted start.
        list->selectIndex(3, -1, true);
        for (std::int32_t i = 0; i < list->itemCount(); ++i) {
            list->itemAt(i)->selected = c.before.contains(i);
            // The flag above was written directly on the record, so the record is marked as
            // changed for fillRows() to bring its row up to date.
            list->itemAt(i)->changed = true;
        }
        list->fillRows();
        list->rowElement(3)->press(true);
        EXPECT_EQ(dispatch(), (Lines{"5"}));
        EXPECT_EQ(selected(*list), c.after);
        EXPECT_EQ(list->rowElement(3)->isChecked(), c.after.contains(3)) << "the pressed row shows its state";
    }
}

TEST_F(GuiListTest, ClearAndRemovalLeaveNoStaleCurrentRecord)
{
    GuiList* list = makeList(0, 4);
    list->selectIndex(3, -1, true);
    // The ids start at 100, so 103 is the current record at index 3. Its removal leaves indices 0
    // to 2, and a second removal finds nothing.
    EXPECT_TRUE(list->removeItemById(103));
    EXPECT_FALSE(list->removeItemById(103));
    EXPECT_EQ(list->currentIndex(), 2) << "the last record becomes current";
    EXPECT_EQ(list->currentItemId(), 102);

    list->clear();
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(list->currentItem(), nullptr);
    // The row elements outlive the records, so a row can still be pressed in an empty list.
    list->rowElement(0)->press(true);
    EXPECT_EQ(dispatch(), (Lines{"5"})) << "a press without current record only reports";

    list->addTextItem(u"again", 7, 0, 0);
    EXPECT_EQ(list->currentItemId(), 7) << "the first record after a clear becomes current";
}

TEST_F(GuiListTest, BackgroundRowsFollowTheRecordsAndTheDragRow)
{
    // The number shown is the record count, plus one row when drops into the list are allowed (3 +
    // 1 = 4). It is at least 1 for an empty list and at most the 8 rows there are, as with 12
    // records.
    const struct {
        std::uint32_t flags;
        std::int32_t records;
        std::int32_t shown;
    } cases[] = {
        {GuiList::kBackgroundRows | GuiList::kDropInList, 3, 4},
        {GuiList::kBackgroundRows, 3, 3},
        {GuiList::kBackgroundRows, 0, 1},
        {GuiList::kBackgroundRows | GuiList::kDropOutside, 12, 8},
    };
    GuiList* list = makeList(GuiList::kBackgroundRows, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        list->flags = c.flags;
        for (std::int32_t i = 0; i < c.records; ++i) {
            list->addTextItem(u"row", i, 0, 0);
        }
        list->fillRows();
        for (std::int32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(variable("list.bg_row_" + std::to_string(i) + "._visible"), movie::Value(i < c.shown)) << i;
        }
        // The bottom edge follows the last background row: 8 rows of 20 end at 160, and with 4
        // shown the edge moves up by 80 to 80.
        EXPECT_DOUBLE_EQ(number("list.bg_bottom._y"), 160.0 - 20.0 * (8 - c.shown));
        EXPECT_EQ(list->backgroundRows, static_cast<std::uint32_t>(c.shown));
        // The list is used again for the next case, so its records must go or the counts would add
        // up.
        list->clear();
    }
}

TEST_F(GuiListTest, TheKnobHidesWhileAllFitAndOtherwiseShowsThePageShare)
{
    // The height is the track of 100 times 8 visible rows over the record count: 16 records give
    // 50 and 100 give 8. For 999 the share would be about 0.8, so the minimum of 6 applies.
    const struct {
        std::int32_t records;
        bool shown;
        double height;
    } cases[] = {
        {8, false, 100.0},
        {16, true, 50.0},
        {100, true, 8.0},
        {999, true, 6.0}, // the knob minimum
    };
    GuiList* list = makeList(GuiList::kScrollControls, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        for (std::int32_t i = 0; i < c.records; ++i) {
            // No fillRows() follows, so the knob has to be right after the appends alone.
            list->addTextItem(u"row", i, 0, 0);
        }
        EXPECT_EQ(variable("list.control_scrollbar._visible"), movie::Value(c.shown));
        EXPECT_DOUBLE_EQ(number("list.control_scrollbar.button_set.hitmask._height"), c.height);
        EXPECT_DOUBLE_EQ(number("list.control_scrollbar.button_set.bar._height"), c.height + 4.0);
        EXPECT_DOUBLE_EQ(number("list.control_scrollbar._y"), 10.0) << "at the track top";
        list->selectIndex(c.records - 1, -1, true);
        // The track runs from 10 to 110 and the knob's lower edge stops at its end: a knob of 50
        // stands at 60, one of 8 at 102. A hidden knob stays at the top.
        EXPECT_DOUBLE_EQ(number("list.control_scrollbar._y"), c.shown ? 110.0 - c.height : 10.0) << "at the end";
        EXPECT_FALSE(list->knob()->isEnabled());
        EXPECT_EQ(list->knob()->isFocusable(), !c.shown);
        list->clear();
    }
}

TEST_F(GuiListTest, TheArrowsShowWhetherTheListScrollsFurther)
{
    GuiList* list = makeList(GuiList::kScrollControls, 20);
    EXPECT_EQ(label("list.control_scrollup"), "Normal");
    EXPECT_EQ(label("list.control_scrolldown"), "ScrollMore");
    // The arrow of the direction just taken shows "Scrolling", while the other one shows that
    // there is now something to scroll back to.
    list->scrollDown();
    EXPECT_EQ(label("list.control_scrollup"), "ScrollMore");
    EXPECT_EQ(label("list.control_scrolldown"), "Scrolling");
    // Back at the first record there is nothing further up, so the up arrow falls back to "Normal"
    // instead of showing "Scrolling".
    list->scrollUp();
    EXPECT_EQ(label("list.control_scrollup"), "Normal");
    EXPECT_EQ(label("list.control_scrolldown"), "ScrollMore");

    list->scrollDownButton()->press(true);
    dispatch();
    EXPECT_EQ(list->firstVisibleIndex(), 1) << "the down arrow scrolls";
    list->onUnfocus();
    EXPECT_EQ(label("list.control_scrolldown"), "Normal");
}

TEST_F(GuiListTest, TheKnobDragAndTheWheelScroll)
{
    GuiList* list = makeList(GuiList::kScrollControls | GuiList::kMouseWheel, 100);
    auto* const same = list;
    // The drag is measured from the last known pointer position, so it is set to the knob's top at
    // y 10 before the press.
    same->knob()->setLastPosition(195.0, 10.0);
    same->knob()->onPress(false);
    dispatch();
    // 100 records give a knob of 8, which leaves 92 of the track to travel, and the first visible
    // index also runs from 0 to 92. One unit of the drag is therefore one record: 56 - 10 = 46.
    same->knob()->onMouseMove(195.0, 56.0, 1.0);
    dispatch();
    EXPECT_DOUBLE_EQ(number("list.control_scrollbar._y"), 56.0);
    EXPECT_EQ(list->firstVisibleIndex(), 46) << "halfway down the track of 92";
    same->knob()->onMouseMove(195.0, 500.0, 1.0);
    dispatch();
    EXPECT_DOUBLE_EQ(number("list.control_scrollbar._y"), 102.0) << "kept on the track";
    EXPECT_EQ(list->firstVisibleIndex(), 92);
    same->knob()->onRelease();
    dispatch();
    same->knob()->onMouseMove(195.0, 20.0, 0.0);
    dispatch();
    EXPECT_EQ(list->firstVisibleIndex(), 92) << "a released knob no longer scrolls";

    // A positive wheel step goes towards the start and a negative one towards the end. Rows pass
    // the wheel on to the list just as the wheel area does.
    list->wheelArea()->onMouseWheel(1.0);
    dispatch();
    EXPECT_EQ(list->firstVisibleIndex(), 91);
    list->rowElement(0)->onMouseWheel(-1.0);
    dispatch();
    EXPECT_EQ(list->firstVisibleIndex(), 92);
}

TEST_F(GuiListTest, KeysMoveTheCurrentRecordAndReportTheEdges)
{
    GuiList* list = makeList(GuiList::kEdgeMessages, 3);
    list->focus();
    dispatch();
    EXPECT_TRUE(list->rowElement(0)->isFocused()) << "the focused list focuses its current row";
    EXPECT_TRUE(list->onKeyDown(GuiList::kKeyDown));
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_TRUE(list->rowElement(1)->isFocused());
    EXPECT_FALSE(list->rowElement(0)->isFocused());
    EXPECT_EQ(dispatch(), (Lines{"1"})) << "the focused row makes its record current";
    list->onKeyDown(GuiList::kKeyDown);
    EXPECT_EQ(dispatch(), (Lines{"1"}));
    // Record 2 is the last of 3, so the key cannot move on and message 7 reports the lower edge
    // instead.
    list->onKeyDown(GuiList::kKeyDown);
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(dispatch(), (Lines{"7"})) << "past the last record in a window of 8";
    list->onKeyDown(GuiList::kKeyUp);
    EXPECT_EQ(list->currentIndex(), 1);
    dispatch();
    EXPECT_TRUE(list->onKeyDown(GuiList::kKeyReport));
    EXPECT_EQ(dispatch(), (Lines{"2"}));
    list->selectIndex(0, -1, true);
    dispatch();
    list->onKeyDown(GuiList::kKeyUp);
    EXPECT_EQ(dispatch(), Lines{}) << "no earlier page: the window offset is 0";
    // The upper edge is reported only when the window offset says that something lies before this
    // window, so the same key on the same record now gives message 6.
    list->windowOffset = 1;
    list->onKeyDown(GuiList::kKeyUp);
    EXPECT_EQ(dispatch(), (Lines{"6"}));
}

TEST_F(GuiListTest, AppendsBeyondTheLimitAreIgnored)
{
    // Fills the list exactly to its limit, then tries both ways to append. The ids of the records
    // start at 100, so finding id 1 would mean that the extra text record got in.
    GuiList* list = makeList(0, GuiList::kMaxItems);
    list->addTextItem(u"one more", 1, 0, 0);
    const auto extra = Core::makeRef<GuiListItem>(2, 0, u"and another", 0);
    list->addItem(extra.get());
    EXPECT_EQ(list->itemCount(), GuiList::kMaxItems);
    EXPECT_EQ(list->findItemById(1), nullptr);
}

TEST_F(GuiListTest, TheDropIndicatorFollowsThePointInRowsAndCells)
{
    GuiList* list = makeList(GuiList::kDropIndicator | GuiList::kDropInList, 5);
    // The list lies at (100, 50) on the stage; rows are 20 high, the marker rests at y -2.
    const struct {
        // The index is the row boundary nearest to the point: y 61 is 11 below the list's top,
        // past the middle of row 0, and gives 1, while 95 is 45 below and gives 2. Points above
        // the list give 0, and points far below stop at the 5 records.
        double y;
        std::int32_t index;
    } rows[] = {{40.0, 0}, {61.0, 1}, {95.0, 2}, {300.0, 5}};
    for (const auto& c : rows) {
        list->updateDropIndicator(150.0, c.y);
        EXPECT_EQ(list->dropIndex, c.index) << c.y;
        EXPECT_DOUBLE_EQ(number("list.marker._y"), c.index * 20.0 - 2.0) << c.y;
        EXPECT_EQ(variable("list.marker._visible"), movie::Value(true));
    }
    // Hiding also puts the marker back at its resting place.
    list->hideDropIndicator();
    EXPECT_EQ(variable("list.marker._visible"), movie::Value(false));
    EXPECT_DOUBLE_EQ(number("list.marker._y"), -2.0);
}

TEST_F(GuiListTest, InAGridTheDropIndicatorFindsTheCell)
{
    GuiList* list = makeList(GuiList::kDropIndicator | GuiList::kDropInList, 30, "_level0.screen.grid", 4, 5);
    // The grid lies at (400, 50); cells are 40 apart and 20 high, the marker rests at x -2.
    const struct {
        double x;
        double y;
        std::int32_t index;
        double markerX;
        double markerY;
    } cases[] = {
        {485.0, 75.0, 7, 78.0, 20.0},
        {400.0, 50.0, 0, -2.0, 0.0},
        {700.0, 55.0, 5, -2.0, 20.0}, // past the last column: the next row's first cell
        {700.0, 500.0, 20, -2.0, 80.0}, // at most the visible cells
    };
    for (const auto& c : cases) {
        list->updateDropIndicator(c.x, c.y);
        EXPECT_EQ(list->dropIndex, c.index) << c.x << ", " << c.y;
        EXPECT_DOUBLE_EQ(number("grid.marker._x"), c.markerX) << c.x << ", " << c.y;
        EXPECT_DOUBLE_EQ(number("grid.marker._y"), c.markerY) << c.x << ", " << c.y;
    }
}

TEST_F(GuiListTest, ADragListJoinsItsScreenAndItsRowsAreKnown)
{
    // The flag for drops on other lists is what this test relies on for the screen to find the
    // list by a point.
    GuiList* list = makeList(GuiList::kDropOnOtherList, 2);
    EXPECT_TRUE(list->hasRowElement(list->rowElement(1)));
    EXPECT_FALSE(list->hasRowElement(list));
    EXPECT_DOUBLE_EQ(list->globalX, 100.0);
    EXPECT_DOUBLE_EQ(list->globalY, 50.0);
    EXPECT_DOUBLE_EQ(list->rowSpacing, 20.0);
    // The list's top is at y 50, so a point at 60 hits it and one at 40 misses.
    EXPECT_EQ(screen->dragListAt(150.0, 60.0), list);
    EXPECT_EQ(screen->dragListAt(150.0, 40.0), nullptr);
}

} // namespace
} // namespace GuiTest
