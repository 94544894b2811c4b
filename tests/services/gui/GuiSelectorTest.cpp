// Selectors over the fixture movie: the horizontal list stepping through its entries by mode,
// the transfer control moving amounts between its sides inside their limits, and the
// pull-down menu opening a list of its entries and taking the row picked.
#include "ControlFixture.h"

#include "services/gui/Elements/GuiListHorizontal.h"
#include "services/gui/Elements/GuiPullDownMenu.h"
#include "services/gui/Elements/GuiTransferControl.h"

#include <gtest/gtest.h>

#include <string>

namespace GuiTest {
namespace {

using NGFxGUI::GuiListHorizontal;
using NGFxGUI::GuiPullDownMenu;
using NGFxGUI::GuiTransferControl;

constexpr std::int32_t kSelectorId = 730;
constexpr std::int32_t kTransferId = 731;
constexpr std::int32_t kMenuId = 732;

class GuiSelectorTest : public ControlFixture {
protected:
    GuiListHorizontal* makeSelector(std::int32_t mode, int entries)
    {
        GuiListHorizontal* list = screen->createListHorizontal("_level0.screen.selector", kSelectorId, mode);
        EXPECT_NE(list, nullptr);
        const char16_t* names[] = {u"Lubeck", u"Riga", u"Bergen", u"Visby"};
        for (int i = 0; i < entries; ++i) {
            list->addItem(10 + i, names[i % 4], 0xFFFFFF, false);
        }
        // Watching starts after the entries are in, and the dispatch() clears what is still
        // queued, so a test hears only its own steps.
        watch(kSelectorId);
        dispatch();
        return list;
    }

    std::u16string shown(const std::string& path) const
    {
        return variable(path + ".button_set.mctext.textfeld.text").toWide();
    }
};

TEST_F(GuiSelectorTest, TheModeDecidesWhatHappensAtTheEnds)
{
    // "5" reports a changed selection, so the rows where the step goes nowhere hear nothing.
    // Reversed mode stops at the last entry too, and its selectNext() still means forward: from
    // index 2 it stays at 2.
    const struct {
        std::int32_t mode;
        bool forward; // from the last entry, else from the first
        std::int32_t index;
        Lines heard;
    } cases[] = {
        {GuiListHorizontal::kWrap, true, 0, {"5"}},
        {GuiListHorizontal::kWrap, false, 2, {"5"}},
        {GuiListHorizontal::kStopAtEnds, true, 2, {}},
        {GuiListHorizontal::kStopAtEnds, false, 0, {}},
        {GuiListHorizontal::kReversed, true, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        reload();
        GuiListHorizontal* list = makeSelector(c.mode, 3);
        // Whatever this reports is taken by the dispatch() after it, so that only the step's own
        // report is compared.
        list->select(c.forward ? 2 : 0);
        dispatch();
        if (c.forward) {
            list->selectNext();
        } else {
            list->selectPrevious();
        }
        EXPECT_EQ(list->currentIndex(), c.index);
        EXPECT_EQ(dispatch(), c.heard);
        const std::u16string names[] = {u"Lubeck", u"Riga", u"Bergen"};
        EXPECT_EQ(shown("selector.control_listitem"), names[c.index]);
    }
}

TEST_F(GuiSelectorTest, TheArrowsOnlyModeKeepsOneEntryAndReportsTheArrows)
{
    GuiListHorizontal* list = makeSelector(GuiListHorizontal::kArrowsOnly, 1);
    // The selector already holds the entry with id 10. In this mode a second addItem() does not go
    // beside it, so the count stays 1 and 99 becomes the current id.
    list->addItem(99, u"Danzig", 0, false);
    EXPECT_EQ(list->itemCount(), 1) << "a new entry replaces the old";
    EXPECT_EQ(list->currentId(), 99);
    EXPECT_EQ(shown("selector.control_listitem"), u"Danzig");
    dispatch();
    // With a single entry there is nothing to step to: the arrows only report, "6" for the left
    // and "7" for the right.
    list->leftArrow()->press(true);
    list->rightArrow()->press(true);
    EXPECT_EQ(dispatch(), (Lines{"6", "7"}));
    EXPECT_EQ(list->currentIndex(), 0);
}

TEST_F(GuiSelectorTest, TheReversedModeSwapsTheArrowsButNotTheKeys)
{
    GuiListHorizontal* list = makeSelector(GuiListHorizontal::kReversed, 3);
    // Index 1 leaves room on both sides, so a step in the wrong direction shows up as 0 instead of
    // being stopped at an end.
    list->select(1);
    dispatch();
    list->leftArrow()->press(true);
    dispatch();
    EXPECT_EQ(list->currentIndex(), 2) << "the left arrow steps forward";
    EXPECT_TRUE(list->onKeyDown(GuiListHorizontal::kKeyLeft));
    EXPECT_EQ(list->currentIndex(), 1) << "the left key steps back";
    list->display()->onMouseWheel(1.0);
    dispatch();
    EXPECT_EQ(list->currentIndex(), 2) << "the wheel up steps forward";
    list->onKeyDown(GuiListHorizontal::kKeyReport);
    EXPECT_EQ(dispatch(), (Lines{"2"}));
}

TEST_F(GuiSelectorTest, OnlyAFocusedListChangesItsArrowLabels)
{
    GuiListHorizontal* list = makeSelector(GuiListHorizontal::kStopAtEnds, 3);
    const std::string left = label("selector.control_scrollleft");
    const std::string right = label("selector.control_scrollright");
    list->selectNext();
    EXPECT_EQ(label("selector.control_scrollleft"), left);
    EXPECT_EQ(label("selector.control_scrollright"), right);
    // The unfocused step went from index 0 to 1, so the focus finds entries on both sides and both
    // arrows show "ScrollMore".
    list->focus();
    EXPECT_EQ(label("selector.control_scrollleft"), "ScrollMore");
    EXPECT_EQ(label("selector.control_scrollright"), "ScrollMore");
    list->selectNext();
    EXPECT_EQ(label("selector.control_scrollright"), "Normal") << "at the last entry";
    list->selectPrevious();
    EXPECT_EQ(label("selector.control_scrollleft"), "Scrolling");
    list->unfocus();
    EXPECT_EQ(label("selector.control_scrollleft"), "Normal");
}

TEST_F(GuiSelectorTest, TransfersMoveWhatTheLimitsAllow)
{
    // A press moves the smallest of three amounts: the step, the room on the receiving side, and
    // what the giving side has above its minimum. The third row moves min(5, 10 - 8, 9 - 0) = 2,
    // the fifth min(5, 10 - 3, 4 - 2) = 2. "28" tells that the amounts changed, "42" and "43"
    // which arrow was pressed; the fourth row hears "42" alone.
    const struct {
        std::int32_t left;
        std::int32_t right;
        std::int32_t leftMaximum;
        std::int32_t rightMinimum;
        std::int32_t step;
        bool toLeft;
        std::int32_t leftAfter;
        std::int32_t rightAfter;
        Lines heard;
    } cases[] = {
        {3, 2, 10, 0, 5, true, 5, 0, {"28", "42"}}, // all of the right side
        {3, 9, 10, 0, 5, true, 8, 4, {"28", "42"}},
        {8, 9, 10, 0, 5, true, 10, 7, {"28", "42"}}, // the room left on the left
        {10, 9, 10, 0, 5, true, 10, 9, {"42"}},      // nothing moves, still reported
        {3, 4, 10, 2, 5, true, 5, 2, {"28", "42"}},  // the right side keeps its minimum
        {3, 4, 10, 0, 2, false, 1, 6, {"28", "43"}},
    };
    GuiTransferControl* control = screen->createTransferControl("_level0.screen.transfer", kTransferId);
    ASSERT_NE(control, nullptr);
    watch(kTransferId);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left * 100 + c.right);
        control->rightMinimum = c.rightMinimum;
        // The last row's maximum of 10 is lifted before the new amounts go in, so that it cannot
        // cut them, and the row's own maximum is set only afterwards. The -1 on both sides takes
        // them down to their minimums first.
        control->setLimits(GuiTransferControl::kNoLimit, GuiTransferControl::kNoLimit);
        control->clampRange(-1, -1);
        control->clampRange(c.left, c.right);
        control->setLimits(c.leftMaximum, GuiTransferControl::kNoLimit);
        control->step = c.step;
        dispatch();
        if (c.toLeft) {
            control->leftArrow()->press(true);
        } else {
            control->rightArrow()->press(true);
        }
        EXPECT_EQ(dispatch(), c.heard);
        EXPECT_EQ(control->leftAmount(), c.leftAfter);
        EXPECT_EQ(control->rightAmount(), c.rightAfter);
    }
    // The last row's left maximum of 10 still applies, so 10 fills the left side. The right side
    // has no maximum, which leaves its arrow usable.
    control->clampRange(10, 3);
    EXPECT_FALSE(control->leftArrow()->isEnabled()) << "the left side is full";
    EXPECT_FALSE(control->leftArrow()->isFocusable());
    EXPECT_TRUE(control->rightArrow()->isEnabled());
}

TEST_F(GuiSelectorTest, LoweredLimitsTakeTheAmountsAndAMaximumBelowItsMinimumIsNone)
{
    GuiTransferControl* control = screen->createTransferControl("_level0.screen.transfer", kTransferId);
    ASSERT_NE(control, nullptr);
    watch(kTransferId);
    control->clampRange(-5, 20);
    EXPECT_EQ(control->leftAmount(), 0);
    EXPECT_EQ(control->rightAmount(), 20);
    // The right side's 20 exceeds its new maximum of 12, and then both amounts are set to their
    // maximums: the left one even rises from 0 to 30. In the table of the test above, where the
    // amounts fit, setLimits() leaves them alone.
    control->setLimits(30, 12);
    EXPECT_EQ(control->leftAmount(), 30) << "both take their maximums";
    EXPECT_EQ(control->rightAmount(), 12);
    // With a minimum of 5 no amount could meet a maximum of 4, so that maximum is dropped and
    // reads kNoLimit. The right side's 40 is taken as given.
    control->leftMinimum = 5;
    control->setLimits(4, 40);
    EXPECT_EQ(control->leftMaximum(), GuiTransferControl::kNoLimit);
    EXPECT_EQ(control->rightMaximum(), 40);
    EXPECT_EQ(dispatch(), (Lines{"28"})) << "only the clamp reports; limits do not";
    control->update();
    dispatch();
    control->leftItemArea()->onMouseWheel(-1.0);
    EXPECT_EQ(dispatch(), (Lines{"28", "43"})) << "the wheel down presses the right arrow";
}

TEST_F(GuiSelectorTest, APullDownListsItsEntriesAndTakesThePickedRow)
{
    GuiPullDownMenu* menu = screen->createPullDownMenu("_level0.screen.pulldown", 0, kMenuId, 3, true);
    ASSERT_NE(menu, nullptr);
    // Watching starts before the first entry, unlike in makeSelector(), because the selection made
    // by adding entries is part of the test. Three entries still give one report.
    watch(kMenuId);
    menu->addItem(40, u"wood", 0x112233);
    menu->addItem(41, u"bricks", 0x445566);
    menu->addItem(42, u"iron", 0x778899);
    EXPECT_EQ(dispatch(), (Lines{"5"})) << "the first entry is selected";
    EXPECT_EQ(shown("pulldown.control_listitem"), u"wood");
    EXPECT_EQ(variable("pulldown.control_list._visible"), movie::Value(false));
    ASSERT_NE(menu->textInput(), nullptr);

    menu->display()->press(true);
    dispatch();
    EXPECT_TRUE(menu->isOpen());
    EXPECT_EQ(variable("pulldown.control_list._visible"), movie::Value(true));
    EXPECT_EQ(menu->list()->itemCount(), 3);
    EXPECT_EQ(shown("pulldown.control_list.list_item_1"), u"bricks");
    EXPECT_DOUBLE_EQ(number("pulldown.control_list.list_item_2.button_set.mctext.textfeld.textColor"), 0x778899)
        << "each entry keeps its colour";

    menu->list()->rowElement(1)->focus();
    // Row 1 is the second entry, id 41. One press selects it, reports once and closes the list.
    menu->list()->rowElement(1)->press(true);
    EXPECT_EQ(dispatch(), (Lines{"5"}));
    EXPECT_EQ(menu->currentIndex(), 1);
    EXPECT_EQ(menu->currentId(), 41);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(variable("pulldown.control_list._visible"), movie::Value(false));

    menu->setOpen(true);
    menu->focus();
    menu->unfocus();
    EXPECT_FALSE(menu->isOpen()) << "losing the focus closes it";
    dispatch();

    // The list is closed here, and the key steps the selection itself, from 1 to 2.
    menu->onKeyDown(GuiPullDownMenu::kKeyRight);
    EXPECT_EQ(menu->currentIndex(), 2);
    EXPECT_EQ(dispatch(), (Lines{"5"}));
    menu->selectNext();
    EXPECT_EQ(menu->currentIndex(), 2) << "no wrap: the last entry stays";
    EXPECT_EQ(dispatch(), Lines{});
    // Only the wrap setting differs from the step before: from index 2 the same call now goes to 0
    // and reports.
    menu->wrap = 1;
    menu->selectNext();
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_EQ(dispatch(), (Lines{"5"}));
}

TEST_F(GuiSelectorTest, APickWithoutEntriesOnlyClosesTheList)
{
    // The last argument is false here, which leaves the menu without the text input that the test
    // above finds.
    GuiPullDownMenu* menu = screen->createPullDownMenu("_level0.screen.pulldown", 0, kMenuId, 3, false);
    ASSERT_NE(menu, nullptr);
    watch(kMenuId);
    menu->addItem(1, u"one", 0);
    menu->setOpen(true);
    // Clearing after the list is open leaves row 0 there to be pressed with no entry behind it.
    // The pick must close the list without selecting anything, and the current id is then -1.
    menu->clear();
    menu->list()->rowElement(0)->press(true);
    dispatch();
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(menu->textInput(), nullptr);
    EXPECT_EQ(menu->currentId(), -1);
}

} // namespace
} // namespace GuiTest
