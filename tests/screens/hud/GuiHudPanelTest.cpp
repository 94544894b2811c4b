// The HUD's right scroll over its bundled movie: the open and close chains stepped frame by frame
// (each tween's end handed on as the HUD's tween handler will), the convoy panel of the player's
// own and of a foreign convoy, the ship list refilled in place and the fallback of a vanished ship.
#include "screens/hud/HudScreenFixture.h"
#include "database/Fleet/Trek.h"
#include "l10n/L10n.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "screens/hud/GuiHud.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/GuiAnimation.h"
#include "l10n/LoadedTable.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using NGFxGUI::GuiAnimation;
using NGFxGUI::GuiHud;

// Drives the HUD against a small game world and reads the result back from its movie variables and
// its list of running tweens. A test selects a convoy or trek in the client proxies, calls
// refreshSelection and then steps the frames itself: finish runs one tween out and passes its end
// to continueScrollAnimation, which starts the next stage. openFully does this for the whole
// opening, for tests about the panel's contents. The selection lives in the proxies and the
// scroll's state in the HUD, so the two can differ until a refresh or the end of a chain brings
// them together.
class HudPanel : public ScreenTest::HudScreen {
protected:
    HudPanel()
    {
        bindHud();
        EXPECT_TRUE(initResult);
    }
    ~HudPanel() override { releaseHud(); }

    // Finds the first running tween on a member path, given relative to the HUD, or null when
    // nothing moves that member. The pointer leads into the HUD's own list, so look the tween up
    // again after stepping frames.
    const GuiAnimation* tween(const std::string& member) const
    {
        for (const GuiAnimation& each : hud->animations()) {
            if (each.memberPath == member) {
                return &each;
            }
        }
        return nullptr;
    }
    // Frames until the tween of the id has ended, then its end handed on to the scroll.
    void finish(std::int32_t id)
    {
        // Looks the id up afresh at each call, since the list of tweens changes with the frames.
        const auto running = [&] {
            for (const GuiAnimation& each : hud->animations()) {
                if (each.id == id) {
                    return true;
                }
            }
            return false;
        };
        // A tween that was not started would otherwise look like one that has already ended. A
        // failed ASSERT leaves just this helper and the calling test goes on.
        ASSERT_TRUE(running()) << "tween " << id;
        // The limit of 100 frames turns a tween that does not end into a failure instead of a
        // hang; the longest one checked here takes 10.
        for (int frame = 0; frame < 100 && running(); ++frame) {
            hud->updateAnimations();
        }
        ASSERT_FALSE(running()) << "tween " << id;
        // Stepping the frames starts no next stage here. This call does, and it returns true for
        // an id that belongs to the scroll.
        EXPECT_TRUE(hud->continueScrollAnimation(id));
    }
    // Needs a selection made beforehand, because refreshSelection opens the scroll for what is
    // selected.
    void openFully()
    {
        hud->refreshSelection();
        // The order is fixed: the unroll starts at the end of the fade and the content fades in at
        // the end of the unroll, so finish would not find a later tween any earlier.
        for (std::int32_t id : {GuiHud::kScrollFadeInTween, GuiHud::kScrollUnrollTween, GuiHud::kScrollContentInTween}) {
            finish(id);
        }
        ASSERT_TRUE(hud->scrollOpen());
    }
    std::int32_t select(Database::Convoy& convoy)
    {
        // The proxy selects by the translated id and not by the object, so the convoy is
        // translated first.
        const auto id = static_cast<std::int32_t>(client.translation.getId(convoy));
        client.proxies.convoy().selectConvoyById(id);
        return id;
    }
    void unselect() { client.proxies.convoy().selectConvoy(nullptr); }
    bool hudVisible(const std::string& relative) const { return visible("_level0.hud." + relative); }
    double hudNumber(const std::string& relative) const { return number("_level0.hud." + relative); }
    std::string panel(const std::string& relative) const
    {
        return html("_level0.hud.scroll_r.elemente." + relative);
    }

    // As a member it is built before the constructor's body calls bindHud and destroyed after the
    // destructor's body has called releaseHud, so the texts are loaded for as long as the HUD is
    // bound.
    l10ntest::LoadedTable m_texts{panelTexts()};
};

// Walks through the three opening stages and checks after each what has started, what has arrived
// and what is still hidden.
TEST_F(HudPanel, AnOwnConvoyUnrollsTheScrollFadeByFadeAndIgnoresRequestsMeanwhile)
{
    select(convoyOf(*trader, 1, 1, 500));
    hud->refreshSelection();
    EXPECT_TRUE(hudVisible("scroll_r"));
    // The scroll is made visible at alpha 0, so it does not flash up before the first frame of the
    // fade.
    EXPECT_EQ(hudNumber("scroll_r._alpha"), 0.0);
    const GuiAnimation* fade = tween("scroll_r._alpha");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->id, GuiHud::kScrollFadeInTween);
    EXPECT_EQ(fade->frames, 4);
    EXPECT_TRUE(hud->scrollAnimating());
    // Opening and closing while the scroll moves change nothing.
    const std::size_t tweens = hud->animations().size();
    hud->openRightScroll();
    hud->closeRightScroll();
    // A second tween on the same member would show up as a larger count.
    EXPECT_EQ(hud->animations().size(), tweens);

    finish(GuiHud::kScrollFadeInTween);
    const GuiAnimation* edge = tween("scroll_r.scroll_b._y");
    const GuiAnimation* mask = tween("scroll_r.maske._height");
    ASSERT_NE(edge, nullptr);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(edge->id, GuiHud::kScrollUnrollTween);
    EXPECT_EQ(edge->frames, 10);
    EXPECT_EQ(edge->mode, GuiAnimation::kEaseInOut);
    // The edge and the mask travel the same distance, 226 - 22 = 218 - 14 = 204, in step, so the
    // mask's height stays 8 below the edge's position and uncovers just the unrolled part.
    EXPECT_EQ(edge->from, 22.0);
    EXPECT_EQ(edge->to, 226.0);
    // The mask's tween carries id 0 and hands nothing on. The edge's tween alone leads to the next
    // stage.
    EXPECT_EQ(mask->id, 0);
    EXPECT_EQ(mask->from, 14.0);
    EXPECT_EQ(mask->to, 218.0);
    // The content stays hidden until there is room for it under the mask.
    EXPECT_FALSE(hudVisible("scroll_r.elemente"));

    finish(GuiHud::kScrollUnrollTween);
    EXPECT_EQ(hudNumber("scroll_r.scroll_b._y"), 226.0);
    // finish waited for the edge's id alone, so this also proves that the mask arrived no later
    // than the edge.
    EXPECT_EQ(hudNumber("scroll_r.maske._height"), 218.0);
    EXPECT_TRUE(hudVisible("scroll_r.elemente"));
    ASSERT_NE(tween("scroll_r.elemente._alpha"), nullptr);

    finish(GuiHud::kScrollContentInTween);
    EXPECT_EQ(hudNumber("scroll_r.elemente._alpha"), 100.0);
    EXPECT_TRUE(hud->scrollOpen());
    EXPECT_FALSE(hud->scrollAnimating());
    EXPECT_TRUE(hudVisible("scroll_r.elemente.konvoi"));
    EXPECT_FALSE(hudVisible("scroll_r.elemente.trek"));
    EXPECT_TRUE(hudVisible("scroll_r.elemente.button_schiffe"));
    // A tween the scroll does not know is left to others.
    EXPECT_FALSE(hud->continueScrollAnimation(6));
}

// Changes the selection in the middle of a chain, once while closing and once while opening, and
// expects the running chain to end before the scroll turns round.
TEST_F(HudPanel, TheCloseChainRollsUpAndEachEndTurnsBackWhenTheSelectionChangedMeanwhile)
{
    Database::Convoy& convoy = convoyOf(*trader, 1, 0, 500);
    select(convoy);
    openFully();
    // The open tab is there to show that losing the selection clears it at once, before the scroll
    // has rolled up.
    hud->setTab(GuiHud::kGoodsTab);
    unselect();
    hud->refreshSelection();
    EXPECT_EQ(hud->tab(), GuiHud::kNoTab);
    ASSERT_NE(tween("scroll_r.elemente._alpha"), nullptr);
    EXPECT_EQ(tween("scroll_r.elemente._alpha")->id, GuiHud::kScrollContentOutTween);
    // Selected again while the scroll closes: the request waits for the end of the chain.
    select(convoy);
    hud->refreshSelection();
    finish(GuiHud::kScrollContentOutTween);
    EXPECT_FALSE(hudVisible("scroll_r.elemente"));
    const GuiAnimation* edge = tween("scroll_r.scroll_b._y");
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->id, GuiHud::kScrollRollUpTween);
    // Rolling up mirrors the unroll: the edge goes from 226 back to 22 and the mask from 218 back
    // to 14.
    EXPECT_EQ(edge->from, 226.0);
    EXPECT_EQ(edge->to, 22.0);
    ASSERT_NE(tween("scroll_r.maske._height"), nullptr);
    EXPECT_EQ(tween("scroll_r.maske._height")->from, 218.0);
    EXPECT_EQ(tween("scroll_r.maske._height")->to, 14.0);
    finish(GuiHud::kScrollRollUpTween);
    finish(GuiHud::kScrollFadeOutTween);
    // scrollOpen is already false while the new fade runs; it becomes true again only when the
    // whole opening chain has ended.
    EXPECT_FALSE(hud->scrollOpen());
    // The convoy is selected: the scroll opens again at once.
    EXPECT_TRUE(hud->scrollAnimating());
    EXPECT_TRUE(hudVisible("scroll_r"));
    ASSERT_NE(tween("scroll_r._alpha"), nullptr);
    EXPECT_EQ(tween("scroll_r._alpha")->id, GuiHud::kScrollFadeInTween);

    // And the other way: unselected while it opens, the scroll closes once it has opened.
    unselect();
    finish(GuiHud::kScrollFadeInTween);
    finish(GuiHud::kScrollUnrollTween);
    finish(GuiHud::kScrollContentInTween);
    ASSERT_NE(tween("scroll_r.elemente._alpha"), nullptr);
    // The opening still runs through all its stages. Closing begins after the last one, with the
    // content fading out.
    EXPECT_EQ(tween("scroll_r.elemente._alpha")->id, GuiHud::kScrollContentOutTween);
    EXPECT_TRUE(hud->scrollAnimating());
}

// Goes from an own convoy to another trader's and back while the scroll is open, so the panel is
// refilled without a close and a new opening.
TEST_F(HudPanel, AForeignConvoyShowsOnlyItsMaximaNoTabsAndALockedNameAndCollapsesTheScroll)
{
    Database::Convoy& own = convoyOf(*trader, 1, 0, 500);
    Database::Convoy& foreign = convoyOf(*townTrader, 2, 0, 12345);
    select(own);
    openFully();
    // The ship list is open: the scroll reaches down.
    hud->setTab(GuiHud::kShipTab);
    // The edge is put down by hand, since no frame is run that would slide it there. The value 400
    // is the start of the slide checked below.
    hud->setVariableNumber("scroll_r.scroll_b._y", 400.0);
    select(foreign);
    hud->refreshSelection();
    EXPECT_EQ(hud->tab(), GuiHud::kNoTab);
    const GuiAnimation* slide = tween("scroll_r.scroll_b._y");
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->id, GuiHud::kScrollSlideTween);
    EXPECT_EQ(slide->to, 226.0);
    // The quotient is 174 / 30 = 5.8 and is cut to 5 whole frames.
    EXPECT_EQ(slide->frames, 5); // (400 - 226) / 30

    // The load of a foreign hold is replaced by a question mark, and its capacity of 12345 is
    // shortened to 12k.
    EXPECT_EQ(text("_level0.hud.scroll_r.elemente.konvoi.laderaum"), "?/12k");
    for (const char* tab : {"button_schiffe", "button_waren", "button_kapitaen", "button_route", "button_treckorga"}) {
        EXPECT_FALSE(hudVisible(std::string("scroll_r.elemente.") + tab)) << tab;
    }
    NGFxGUI::GuiTextInput* name = hud->nameInput(0);
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->isEnabled());
    // The number read from the movie is a double. The braces let the constant through only if it
    // converts without loss.
    EXPECT_EQ(number("_level0.hud.scroll_r.elemente.konvoi.konvoiname.textfeld.textColor"),
              double{GuiHud::kForeignNameColour});

    // The player's own convoy shows its figures and its name in the own colour.
    select(own);
    // No frame has been stepped since the foreign convoy was shown, so the panel must change at
    // once and not wait for the slide.
    hud->refreshSelection();
    EXPECT_EQ(text("_level0.hud.scroll_r.elemente.konvoi.laderaum"), "0/500");
    // The same input object serves both convoys, so showing an own one has to undo the lock.
    EXPECT_TRUE(name->isEnabled());
    EXPECT_EQ(number("_level0.hud.scroll_r.elemente.konvoi.konvoiname.textfeld.textColor"),
              double{GuiHud::kOwnNameColour});
}

// The load turns red only above the capacity: 600 of 500 is red, a full 500 of 500 is not, and a
// single unit in a hold of capacity 0 is.
TEST_F(HudPanel, AnOverloadedHoldShowsItsLoadInRed)
{
    struct Case {
        std::uint32_t load;
        std::uint32_t capacity;
        bool red;
    };
    Database::Convoy& convoy = convoyOf(*trader, 1, 0, 500);
    select(convoy);
    openFully();
    for (const Case& c : {Case{600, 500, true}, Case{500, 500, false}, Case{1, 0, true}}) {
        // addGoods adds to what is there, so the hold is emptied first. Otherwise the second case
        // would hold 600 + 500 units.
        convoy.cargo()->clear();
        convoy.cargo()->setCapacity(c.capacity);
        convoy.cargo()->addGoods(2, c.load);
        hud->refreshPanel();
        const std::string load = panel("konvoi.laderaum");
        // The colour code in the field's html is the sign of red text. Comparing with c.red also
        // checks that it is absent in the plain case.
        EXPECT_EQ(load.find("d50023") != std::string::npos, c.red) << c.load << "/" << c.capacity << ": " << load;
    }
}

// The panel shows a single ship while a list ship is set, and returns to the convoy when its id
// leads to no ship.
TEST_F(HudPanel, AVanishedListShipFallsBackToTheConvoyPanel)
{
    Database::Convoy& convoy = convoyOf(*trader, 1, 1, 500);
    select(convoy);
    openFully();
    const auto ship = static_cast<std::int32_t>(client.translation.getId(*convoy.ships()[0]));
    hud->setListShip(ship);
    hud->refreshPanel();
    EXPECT_TRUE(hudVisible("scroll_r.elemente.schiff"));
    EXPECT_FALSE(hudVisible("scroll_r.elemente.konvoi"));
    EXPECT_EQ(hud->listShip(), ship);

    // The offset makes an id that stands for no ship of this small world.
    hud->setListShip(ship + 1000);
    hud->refreshPanel();
    // The refresh also resets the remembered ship to -1, so a later refresh does not look for it
    // again.
    EXPECT_EQ(hud->listShip(), -1);
    EXPECT_TRUE(hudVisible("scroll_r.elemente.konvoi"));
    EXPECT_FALSE(hudVisible("scroll_r.elemente.schiff"));
}

// An equal number of ships must not rebuild the list, since that would lose the player's selected
// row.
TEST_F(HudPanel, TheShipListRefilledWithAsManyShipsKeepsItsRowsAndTheSelectedRow)
{
    Database::Convoy& convoy = convoyOf(*trader, 2, 1, 500);
    select(convoy);
    openFully();
    hud->setTab(GuiHud::kShipTab);
    hud->refreshPanel();
    NGFxGUI::GuiList* list = hud->shipList();
    // The convoy made with 2 and 1 gives three rows in the list.
    ASSERT_EQ(list->itemCount(), 3);
    std::vector<const NGFxGUI::GuiListItem*> rows;
    for (std::int32_t i = 0; i < list->itemCount(); ++i) {
        rows.push_back(list->itemAt(i));
    }
    list->selectIndex(1, -1, false);
    // Read back instead of assuming 1, so the test compares before and after whatever index the
    // list settled on.
    const std::int32_t selected = list->currentIndex();
    hud->fillShipList(0);
    for (std::int32_t i = 0; i < list->itemCount(); ++i) {
        // Addresses are compared, not contents: the row objects themselves must stay.
        EXPECT_EQ(list->itemAt(i), rows[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(list->currentIndex(), selected);
}

// A trek has no ship list or captain page, so with either tab open the tab is cleared and the
// lowered edge slides back to 226. Both tabs go through the same round.
TEST_F(HudPanel, ACartTrainSelectedWithTheShipListOpenClearsTheTabAndCollapses)
{
    select(convoyOf(*trader, 1, 0, 500));
    openFully();
    for (std::int32_t tab : {GuiHud::kShipTab, GuiHud::kCaptainTab}) {
        hud->setTab(tab);
        hud->setVariableNumber("scroll_r.scroll_b._y", 400.0);
        auto trek = Core::makeRef<Database::Trek>();
        trek->initialize(trader, 1, world->towns()[0].get(), nullptr, 0);
        // The id itself is not needed; the call makes the trek known to the translation before it
        // is selected.
        client.translation.getId(*trek);
        // The convoy is taken out first so that the trek is the only selection.
        unselect();
        client.proxies.trekList().selectTrek(trek.get());
        hud->refreshSelection();
        EXPECT_EQ(hud->tab(), GuiHud::kNoTab) << tab;
        ASSERT_NE(tween("scroll_r.scroll_b._y"), nullptr) << tab;
        EXPECT_EQ(tween("scroll_r.scroll_b._y")->to, 226.0) << tab;
        EXPECT_TRUE(hudVisible("scroll_r.elemente.trek")) << tab;
        EXPECT_FALSE(hudVisible("scroll_r.elemente.button_schiffe")) << tab;
        // Runs the slide out without handing on its end, so the next round cannot mistake the old
        // tween for a new one.
        while (!hud->animations().empty()) {
            hud->updateAnimations();
        }
        // The trek is deselected before its reference goes out of scope at the end of the round.
        client.proxies.trekList().selectTrek(nullptr);
        select(convoyOf(*trader, 1, 0, 500));
    }
}

} // namespace

namespace {

// Rows are sorted by good and not by the order of loading: 7 is loaded first but listed after 3.
TEST_F(HudPanel, TheGoodsListHoldsTheCarriedGoodsInOrderAndUpdatesThemInPlace)
{
    // The large capacity leaves room for all amounts used below, so no overload colour gets into
    // the texts.
    Database::Convoy& convoy = convoyOf(*trader, 1, 0, 50000);
    convoy.cargo()->addGoods(7, 12000);
    convoy.cargo()->addGoods(3, 25);
    select(convoy);
    openFully();
    hud->setTab(GuiHud::kGoodsTab);
    hud->refreshPanel();
    NGFxGUI::GuiList* list = hud->goodsList();
    struct Row {
        std::int32_t good;
        const char16_t* text;
    };
    // Checks the number of rows first, because the loop reads as many rows as are expected.
    const auto expect = [&](std::initializer_list<Row> rows) {
        ASSERT_EQ(list->itemCount(), static_cast<std::int32_t>(rows.size()));
        std::int32_t i = 0;
        for (const Row& row : rows) {
            const NGFxGUI::GuiListItem* item = list->itemAt(i++);
            EXPECT_EQ(item->id, row.good);
            EXPECT_EQ(item->text, row.text) << row.good;
        }
    };
    expect({{3, u"25"}, {7, u"12k"}});
    const NGFxGUI::GuiListItem* first = list->itemAt(0);
    convoy.cargo()->addGoods(3, 5);
    hud->refreshPanel();
    expect({{3, u"30"}, {7, u"12k"}});
    EXPECT_EQ(list->itemAt(0), first) << "as many goods: the rows stay";
    // Removing the whole amount takes the row away while the new good 0 adds one, so the count
    // stays at two and yet both rows must change.
    convoy.cargo()->removeGoods(7, 12000);
    // 9999 is written out in full, whereas 12000 was shortened to 12k. Good 0 is a valid good and
    // sorts first.
    convoy.cargo()->addGoods(0, 9999);
    hud->refreshPanel();
    expect({{0, u"9999"}, {3, u"30"}});
}

} // namespace

namespace {

// Needs no HUD, so it runs without the fixture. An id missing from one table would otherwise show
// only in that language.
TEST(HudPanelTexts, EveryTextOfTheScrollAndTheLabelsIsInBothLocaleTables)
{
    const char* const ids[] = {"ID_GUI_QUESTIONMARK_SLASH_1", "ID_GUI_1_SLASH_2",    "ID_GUI_KONVOI_HEALTH",
                               "ID_GUI_NUM_CAPPED",           "ID_GUI_TEXT_COLOR",   "ID_GUI_CART",
                               "ID_GUI_EDIT_ROUTE",           "ID_GUI_NEW_TRADE_ROUTE", "ID_GUI_BUILDING_TMPL_NUMBER",
                               "ID_TYPE_UNKNOWN",             "ID_NAME_AI_TRADER",   "ID_GUI_ORDER_ON_ROUTE"};
    l10ntest::expectInBothLocaleTables(ids);
}

} // namespace

namespace {

// The crew is red while too few sailors are left for the guns. With no crew points the twenty are
// not reached; with a million they are.
TEST_F(HudPanel, TooFewSailorsForTheBattleGunsShowTheCrewInRed)
{
    Database::Convoy& convoy = convoyOf(*trader, 1, 0, 500);
    Database::Ship& ship = *convoy.ships()[0];
    ship.setValueByte(5); // five guns on the battle ship want twenty sailors
    // This is the maximum shown behind the slash, and it must stay 40 in both cases, whatever the
    // crew points say.
    ship.setValueS(40);
    select(convoy);
    openFully();
    struct Case {
        std::uint32_t crewPoints;
        bool red;
    };
    for (const Case& c : {Case{0, true}, Case{1000000, false}}) {
        ship.setValueR(c.crewPoints);
        hud->refreshPanel();
        const std::string crew = panel("konvoi.besatzung");
        EXPECT_EQ(crew.find("d50023") != std::string::npos, c.red) << c.crewPoints << ": " << crew;
        EXPECT_NE(crew.find("/40"), std::string::npos) << crew;
    }
}

} // namespace

namespace {

// Covers the route page of a convoy without a route, and then that hiding the tabs takes the page
// and its input away together.
TEST_F(HudPanel, WithoutARouteTheRoutePageOffersANewOneUnderTheHiddenDetails)
{
    select(convoyOf(*trader, 1, 0, 500));
    openFully();
    hud->setTab(GuiHud::kRouteTab);
    // Slides the edge to where it already stands, so the page can be shown without a change of
    // height.
    hud->slideRightScroll(hud->getVariableNumber("scroll_r.scroll_b._y", 0.0));
    hud->refreshPanel();
    EXPECT_TRUE(hudVisible("scroll_r.elemente.route"));
    EXPECT_FALSE(hudVisible("scroll_r.elemente.route.details"));
    // With the details hidden, the offer of a new route moves up into their place, 5 below their
    // top.
    EXPECT_EQ(hudNumber("scroll_r.elemente.route.route_new._y"), hudNumber("scroll_r.elemente.route.details._y") + 5.0);
    EXPECT_EQ(hud->routeButtonValue(), 0);
    EXPECT_TRUE(hud->nameInput(2)->isEnabled()) << "the shown route page takes its name";
    hud->hideTabs();
    EXPECT_FALSE(hudVisible("scroll_r.elemente.route"));
    // Input 2 belongs to the route page and is locked with it, so a hidden field takes no text.
    EXPECT_FALSE(hud->nameInput(2)->isEnabled());
}

} // namespace
