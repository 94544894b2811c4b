// The ship and trade-good rows of the fleet and trade lists: the frames, bars and buttons a
// ship row draws (only the parts whose value changed), the row element's mask button acting as
// the row, and the good rows' icon and production mark.
#include "GuiFixture.h"

#include "core/Messaging/MessageCentral.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/ShipListItem.h"
#include "services/gui/Elements/TradeGoodListItem.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <string>

namespace GuiTest {
namespace {

using NGFxGUI::ShipListElement;
using NGFxGUI::ShipListItem;
using NGFxGUI::TradeGoodListItem;

// The constructor puts a ship list and a goods list on one screen. A test then adds an item, calls
// fillRows() and reads the drawn result back through movie variables at the row's path, so the
// checks cover what reached the movie and not what the item holds.
class ShipListItemTest : public MovieFixture {
protected:
    static constexpr const char* kRow = "_level0.screen.ships.list_item_0";

    ShipListItemTest()
    {
        movie->attachView(fixtureView("ui/GuiMissions.swf"));
        screen = add(Core::makeRef<NotingScreen>("_level0.screen"));
        movie->setScreen(screen);
        // The 900 is also what the mask button test passes to GuiMessage::messageId() to hear this
        // list, so the two have to change together.
        ships = screen->createList("_level0.screen.ships", 900, ShipListElement::create, 2, 1, 0);
        goods = screen->createList("_level0.screen.goods", 901, NGFxGUI::GuiList::defaultRowFactory(), 2, 1, 0);
    }

    movie::Value value(const std::string& path) const { return view().getVariable(path); }
    bool shown(const std::string& path) const { return value(path + "._visible").toBool(); }
    double number(const std::string& path) const { return value(path).toNumber(); }
    // The cast holds because this list makes its rows with ShipListElement::create. The goods list
    // uses the default row factory, so the same cast would be wrong there.
    ShipListElement* row() const { return static_cast<ShipListElement*>(ships->rowElement(0)); }

    // Declared before installedCentral, whose initialiser takes the pointer. Members are destroyed
    // in reverse order, so the replacement ends while the object it names still exists.
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    NotingScreen* screen = nullptr;
    NGFxGUI::GuiList* ships = nullptr;
    NGFxGUI::GuiList* goods = nullptr;
};

TEST_F(ShipListItemTest, AShipRowShowsItsTypeLevelAndBars)
{
    struct Case {
        std::int32_t type;
        const char* label;
        bool redBar; // types the rule tables know
    };
    // Type 4 doubles as the selected ship with a level; the other types are unselected and have
    // level 0. Type 8 covers a type without a red bar.
    const Case cases[] = {{0, "schnigge", true}, {4, "hansekogge", true}, {7, "kogge", true}, {8, "karren", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Emptying the list first makes this case's ship row 0, the row that kRow and row()
        // address.
        ships->clear();
        const auto item = Core::makeRef<ShipListItem>(8);
        // For type 4 this is set(true, true, 3, 0.5, 0.25, 44, false, 4), for type 7 set(true,
        // false, 0, 0.5, 0.25, 47, false, 7).
        item->set(true, c.type == 4, c.type == 4 ? 3 : 0, 0.5, 0.25, 40 + c.type, false, c.type);
        ships->addItem(item.get());
        ships->fillRows();

        EXPECT_EQ(view().labelOf(std::string(kRow) + ".button_set.icon"), c.label);
        EXPECT_EQ(shown(std::string(kRow) + ".button_set.bar_red"), c.redBar);
        // A full bar is 93 wide, so 0.5 gives 46.5 and 0.25 gives 23.25. The masks are sized even
        // when their bar is hidden, which is why both widths are checked for each case.
        EXPECT_EQ(number(std::string(kRow) + ".button_set.bar_red.mask._width"), 46.5);
        EXPECT_EQ(number(std::string(kRow) + ".button_set.bar_blue.mask._width"), 23.25);
        EXPECT_EQ(row()->getTooltipId(), c.type) << "the tooltip shows the ship type";
        ASSERT_NE(row()->levelButton(), nullptr);
        if (c.type == 4) {
            EXPECT_TRUE(shown(std::string(kRow) + ".button_set.cannon"));
            EXPECT_EQ(view().labelOf(std::string(kRow) + ".button_set.sterne"), "drei");
            EXPECT_TRUE(shown(std::string(kRow) + ".button_set.bar_blue")) << "selected";
            EXPECT_TRUE(row()->levelButton()->isChecked());
        } else {
            EXPECT_FALSE(shown(std::string(kRow) + ".button_set.cannon")) << "no level, no level button";
            // "null" is the text of a frame label here, the counterpart of "drei" for level 3, and
            // not a missing value.
            EXPECT_EQ(view().labelOf(std::string(kRow) + ".button_set.sterne"), "null");
            EXPECT_FALSE(shown(std::string(kRow) + ".button_set.bar_blue"));
            EXPECT_FALSE(row()->levelButton()->isChecked());
        }
    }
}

TEST_F(ShipListItemTest, OnlyChangedPartsAreDrawnAgain)
{
    const auto item = Core::makeRef<ShipListItem>(8);
    item->set(true, false, 2, 0.5, 0.5, 40, false, 1);
    ships->addItem(item.get());
    ships->fillRows();
    const std::string red = std::string(kRow) + ".button_set.bar_red.mask._width";
    const std::string blue = std::string(kRow) + ".button_set.bar_blue.mask._width";
    // The widths are overwritten behind the item's back with 1.0, which no fraction used here
    // produces. A bar that is drawn again loses this marker; a bar that is skipped keeps it.
    view().setVariable(red, movie::Value(1.0));
    view().setVariable(blue, movie::Value(1.0));

    item->set(true, false, 2, 0.5, 0.5, 40, false, 1);
    ships->fillRows();
    EXPECT_EQ(number(red), 1.0) << "the same values draw nothing again";
    EXPECT_EQ(number(blue), 1.0);

    // Just the first fraction changes, from 0.5 to 1.0: the red mask goes to the full 93 while the
    // blue one keeps its marker.
    item->set(true, false, 2, 1.0, 0.5, 40, false, 1);
    ships->fillRows();
    EXPECT_EQ(number(red), 93.0);
    EXPECT_EQ(number(blue), 1.0);

    // Passing true skips the comparison with the values drawn last. The blue fraction is still
    // 0.5, so 46.5 replaces the marker although nothing changed.
    item->fillRow(row(), true);
    EXPECT_EQ(number(blue), 46.5) << "a forced fill draws everything";
}

TEST_F(ShipListItemTest, TheMaskButtonActsAsTheRow)
{
    const auto item = Core::makeRef<ShipListItem>(8);
    item->set(true, false, 1, 0.0, 0.0, 40, false, 2);
    ships->addItem(item.get());
    ships->fillRows();
    ASSERT_NE(row()->maskButton(), nullptr);
    EXPECT_EQ(row()->kind(), NGFxGUI::GuiElement::kKindListRow);
    EXPECT_EQ(row()->clickSound(), "vl/gui/menu/buttonPress");

    struct Heard {
        void onMessage(const Core::Message&) { ++count; }
        int count = 0;
    } pressed;
    movie->connections().push_back(
        movie->queue().connect(NGFxGUI::GuiMessage::messageId(900, NGFxGUI::GuiMessage::kChanged), &pressed,
                               &Heard::onMessage));
    takeMessages();
    row()->maskButton()->focus();
    row()->maskButton()->press(true);
    // The listener is connected to the queue, so the dispatch has to come after the press and
    // before the count is checked.
    movie->queue().dispatchAll();
    EXPECT_TRUE(row()->isFocused());
    EXPECT_EQ(ships->currentIndex(), 0) << "the focus reaches the list through the row";
    EXPECT_EQ(pressed.count, 1) << "the press reaches the list through the row";
}

TEST_F(ShipListItemTest, AGoodRowShowsItsIconProductionMarkAndCentredText)
{
    struct Case {
        std::int32_t good;
        const char* label;
        bool production;
    };
    const Case cases[] = {{0, "holz", true}, {13, "kleidung", false}, {19, "gewuerze", true}, {20, "leer", false}};
    const std::string row = "_level0.screen.goods.list_item_0";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        goods->clear();
        // The temporary reference ends with this statement, yet the row is filled from the item
        // afterwards, so the list has to hold a reference of its own. The text stays "Wood" for
        // each good, which shows that the icon follows the number and not the name.
        goods->addItem(Core::makeRef<TradeGoodListItem>(u"Wood", c.good, 0x123456, c.good, c.production).get());
        goods->fillRows();
        EXPECT_EQ(view().labelOf(row + ".button_set.icon"), c.label);
        EXPECT_EQ(shown(row + ".button_set.prod"), c.production);
        EXPECT_EQ(value(row + ".button_set.mctext.textfeld.text").toUtf8(), "Wood");
        // The colour comes back from the movie as a plain number: 0x123456 reads as 1193046.
        EXPECT_EQ(number(row + ".button_set.mctext.textfeld.textColor"), static_cast<double>(0x123456));
    }
}

} // namespace
} // namespace GuiTest
