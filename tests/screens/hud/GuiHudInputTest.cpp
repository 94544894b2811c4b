// The HUD's element handlers over its bundled movie: the key legend and its keys, the Escape
// chain, the tab buttons with the scroll's heights, the ship list's rows, the minimap's clicks with
// the sea map's positions of the bundled rules, and the buttons through the requests and windows
// they ask for.
#include "screens/hud/HudScreenFixture.h"
#include "client/Action/Send/ActionShip.h"
#include "client/Action/Send/ActionAutoTrade.h"
#include "client/Action/Send/ActionConvoy.h"
#include "client/Action/Send/ActionGame.h"
#include "client/ClientConfig.h"
#include "client/GuiSignal.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/UiProxyMessages.h"
#include "client/Ui/UiProxyOffice.h"
#include "client/Ui/UiProxyPub.h"
#include "client/Ui/UiProxyVideo.h"
#include "database/Fleet/Trek.h"
#include "database/GameNumbers.h"
#include "screens/hud/GuiHud.h"
#include "services/gui/Elements/GuiButton.h"
#include "services/gui/Elements/GuiList.h"
#include "services/gui/Elements/GuiTextInput.h"
#include "services/gui/Elements/GuiVideo.h"
#include "services/gui/Elements/ShipListItem.h"
#include "services/gui/GuiAnimation.h"
#include "services/gui/GuiMessage.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/DataSetTownMaps.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Client::StateMgr;
using NGFxGUI::GuiHud;
using NGFxGUI::GuiMessage;

// Fixture that wires a client, its simulation, a world and the bundled rules to a bound HUD. A
// test acts by posting messages to elements of the movie and draining the movie's queue, then
// reads the effect from the proxies, the window requests, the state queue or the requests in
// sendQueue. open() has to run before the hud is touched. A test that changes the game state
// releases the HUD, calls goTo and then opens it again, so that the new HUD is bound in the new
// state.
class HudInput : public ScreenTest::HudScreen {
protected:
    HudInput()
    {
        // The rules are filled before the simulation is initialised with them, and the world is
        // set only once the client knows its simulation.
        TestSupport::readDataSetRules(*rules);
        simulation.init(&client, *rules);
        client.simulation = &simulation;
        simulation.setWorld(world.get());
        client.clientConfig = &config;
        // Every event index from 0 to 54 gets the same path, so the event number 1 that the video
        // tests queue has an entry.
        config.data.eventVideos.assign(55, "Videos/Event.bik");
    }
    ~HudInput() override
    {
        // The HUD goes first, while the client still has its simulation and config. The client
        // belongs to the base and outlives this class's members, so its pointers to them are
        // cleared before they are destroyed.
        releaseHud();
        client.proxies.video().clearAll();
        client.clientConfig = nullptr;
        simulation.reset();
        client.simulation = nullptr;
    }

    void open()
    {
        // Opening may itself ask for windows and raise signals. Both are used up here, so a test
        // that looks for requests or counts signals sees only what its own presses caused. A
        // failed ASSERT leaves only this helper, not the calling test.
        bindHud();
        ASSERT_TRUE(initResult);
        state().processWindowRequests();
        takeSignals();
    }
    NGFxGUI::GuiButton* button(const char* relative) const
    {
        return NGFxGUI::guiCast<NGFxGUI::GuiButton>(hud->elementAt(relative));
    }
    // The element's press as the pointer's release posts it, handled by the HUD.
    void press(NGFxGUI::GuiFocusElement* element)
    {
        ASSERT_NE(element, nullptr);
        element->post(GuiMessage::kPressed);
        // post only puts the message in the queue. The HUD's handler runs during this call, so its
        // effects can be checked as soon as press returns.
        m_hudMovie->queue().dispatchAll();
    }
    void press(const char* relative) { press(hud->elementAt(relative)); }
    // The pointer onto the element, then its press.
    void hoverAndPress(NGFxGUI::GuiFocusElement* element)
    {
        ASSERT_NE(element, nullptr);
        // The focus message is dispatched on its own before the press, so the HUD has handled the
        // pointer's arrival when the press comes. The unfocus afterwards leaves no element focused
        // for the next call.
        element->focus();
        m_hudMovie->queue().dispatchAll();
        press(element);
        element->unfocus();
        m_hudMovie->queue().dispatchAll();
    }
    // A mouse button report of the minimap at the point.
    void minimapClick(std::int32_t kind, double x, double y)
    {
        NGFxGUI::GuiFocusElement* minimap = hud->elementAt("board_r.minimap");
        ASSERT_NE(minimap, nullptr);
        // The point is in the movie's coordinates, so callers add the minimap's own left and top
        // edge to their offset. The last argument is 1.0 for a left press and 2.0 for the other
        // kind used here, the right release.
        const auto message = Core::makeRef<NGFxGUI::GuiMouseButtonMessage>(
            minimap->elementId(), kind, minimap,
            NGFxGUI::GuiMousePoint{static_cast<float>(x), static_cast<float>(y), 0.0f, 0.0f},
            kind == GuiMessage::kLeftButtonDown ? 1.0 : 2.0);
        m_hudMovie->queue().post(*message);
        m_hudMovie->queue().dispatchAll();
    }
    bool windowRequested(std::uint32_t window, bool open = true) const
    {
        // The search only looks and removes nothing. A request stays findable until
        // processWindowRequests runs, so a test that asks for the same window twice must process
        // the requests in between.
        const auto& requests = client.state.windowRequests();
        return std::ranges::find(requests, StateMgr::WindowRequest{window, open}) != requests.end();
    }
    // One frame of the HUD's tweens, every ended one given to the HUD's own handler.
    void settle()
    {
        // The limit of 200 rounds keeps a tween that never ends from hanging the test. The
        // qualified call runs the base class's update directly. Messages other than an animation's
        // end are popped and dropped, so anything a test still needs must be dispatched before
        // settling. Tweens started by onAnimationEnd are run down by the same loop.
        for (int i = 0; i < 200 && !hud->animations().empty(); ++i) {
            hud->NGFxGUI::GuiScreen::updateAnimations();
            while (auto message = m_hudMovie->queue().pop()) {
                if (message->id() == NGFxGUI::GuiAniMessage::kId) {
                    hud->onAnimationEnd(*message);
                }
            }
        }
    }
    // Where the scroll's lower edge is heading (or stands once it got there).
    double scrollTarget() const
    {
        // A running tween's end value is preferred to the movie's present one, so the height can
        // be checked right after a press. When the ship tab opens from 226, for example, this
        // gives 568 although the edge has not moved there yet.
        for (const NGFxGUI::GuiAnimation& each : hud->animations()) {
            if (each.memberPath == "scroll_r.scroll_b._y") {
                return each.to;
            }
        }
        return number("_level0.hud.scroll_r.scroll_b._y");
    }
    // A convoy of the player whose ships the client knows by network id.
    Database::Convoy& knownConvoy(std::uint32_t armed, std::uint32_t unarmed)
    {
        Database::Convoy& convoy = convoyOf(*trader, armed, unarmed, 500);
        for (const auto& ship : convoy.ships()) {
            // The returned id is ignored; the call is made for its effect on the translation, so
            // that the ships can later be named by their ids.
            client.translation.getId(*ship);
        }
        return convoy;
    }
    std::int32_t select(Database::Convoy& convoy)
    {
        // The proxy selects by network id and not by object, so the convoy is translated first.
        // The id is returned for callers that need it.
        const auto id = static_cast<std::int32_t>(client.translation.getId(convoy));
        client.proxies.convoy().selectConvoyById(id);
        return id;
    }
    void openScrollFor(Database::Convoy& convoy)
    {
        // Selecting changes only the proxy's side. refreshSelection makes the HUD take the choice
        // up at once, and settling lets the scroll finish its movement before its buttons are
        // pressed.
        select(convoy);
        hud->refreshSelection();
        settle();
        ASSERT_TRUE(hud->scrollOpen());
    }
    // The battle-ship requests sent: the ship's network id and the role asked for.
    std::vector<std::pair<std::int32_t, bool>> armingRequests()
    {
        std::vector<std::pair<std::int32_t, bool>> found;
        // The ship of each request is turned into its network id so that the pairs compare
        // directly with shipOf(row). A pair such as {id, false} asks that ship to leave the
        // fighting role, and true asks it to take the role. The pairs keep the order of the queue.
        for (const auto* request : ClientTest::queuedRequests<Client::ActionShipRequestBattleShip>(sendQueue)) {
            found.emplace_back(static_cast<std::int32_t>(client.translation.getId(*request->payload().ship)),
                               request->payload().armed);
        }
        return found;
    }

    // The scroll open on the convoy's ship list.
    void openShipListOf(Database::Convoy& convoy)
    {
        open();
        openScrollFor(convoy);
        // This button toggles its page, so it opens the list only because no tab is open yet.
        // Pressed with the ship tab already showing, it would close it again.
        press("scroll_r.elemente.button_schiffe");
        settle();
    }
    NGFxGUI::ShipListElement* shipRow(std::int32_t row) const
    {
        // Gives the row's element, which may be null. The tests that reach for a button inside the
        // row check for that first.
        return NGFxGUI::guiCast<NGFxGUI::ShipListElement>(hud->shipList()->rowElement(row));
    }
    // An item's id is the network id of its ship, not the row's number, which is why it can be
    // compared with listShip() and with the queued requests.
    std::int32_t shipOf(std::int32_t row) const { return hud->shipList()->itemAt(row)->id; }

    // Declared before the simulation, which is given a reference to these rules. Members are
    // destroyed in reverse order, so the rules are still there when the simulation goes.
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Client::Simulation simulation;
    Client::ClientConfig config;
    l10ntest::LoadedTable m_texts{panelTexts()};
};

// Runs a table of legend buttons, each with a condition that must be false before the press and
// true after it. The check before the press keeps a state left by an earlier case from passing as
// the effect of a later one.
TEST_F(HudInput, EachKeyLegendButtonCallsWhatItsControlIdNames)
{
    Database::Convoy& convoy = convoyOf(*trader, 1, 0, 500);
    Database::Town* town = world->towns()[0].get();
    observation().observeTown(town);
    open();
    Client::UiProxySet& set = client.proxies;
    struct Case {
        const char* legend;
        std::function<bool()> done;
    };
    // F2, F3 and F4 open the same logbook at pages 0, 1 and 2, so the page has to be checked along
    // with the window. The control case needs stateFlagA to be set at the start, and the Tab case
    // needs no convoy selected yet.
    const std::vector<Case> cases = {
        {"keyset.button_m",
         [&] { return set.trade().town() == town && set.trade().isOpen(); }},
        {"keyset.button_control", [&] { return !set.game().stateFlagA(); }},
        {"keyset.button_tab", [&] { return observation().convoy() == &convoy; }},
        {"keyset.button_f2", [&] { return set.logbookWindow().isOpen() && set.logbookWindow().startPage() == 0; }},
        {"keyset.button_f3", [&] { return set.logbookWindow().isOpen() && set.logbookWindow().startPage() == 1; }},
        {"keyset.button_f4", [&] { return set.logbookWindow().isOpen() && set.logbookWindow().startPage() == 2; }},
        {"keyset.button_esc", [&] { return windowRequested(Client::UiProxyGame::kIngameMenuWindow); }},
    };
    for (const Case& c : cases) {
        // The logbook is closed before every case. Otherwise it would still be open from the key
        // before, and only the page number would tell the cases apart.
        set.logbookWindow().setOpen(false);
        state().processWindowRequests();
        state().processWindowRequests();
        EXPECT_FALSE(c.done()) << c.legend << " before its press";
        press(c.legend);
        EXPECT_TRUE(c.done()) << c.legend;
        state().processWindowRequests();
    }
}

// The three keys lead to buildings of the observed town, so the town first gets the trader's own
// office, a tavern and a builder. The office building belongs to the trader's office; the other
// two have no owner.
TEST_F(HudInput, KTAndBOpenTheOwnOfficeTheTavernAndTheBuilderOfTheTown)
{
    Database::Town* town = world->towns()[0].get();
    Database::Office& office = TestSupport::TestWorld::addOffice(*trader, *town);
    TestSupport::TestWorld::addBuilding(*town, &office, Database::BuildingType::kTraderOffice, {});
    TestSupport::TestWorld::addBuilding(*town, nullptr, Database::BuildingType::kTownTavern, {});
    TestSupport::TestWorld::addBuilding(*town, nullptr, Database::BuildingType::kTownBuilder, {});
    goTo(StateMgr::kTown);
    observation().observeTown(town);
    open();
    ASSERT_EQ(client.proxies.building().openWindow(), Client::UiProxyBuilding::kNoWindow);
    Client::UiProxySet& set = client.proxies;
    struct Case {
        const char* legend;
        std::function<bool()> open;
        std::function<void()> close;
    };
    const std::vector<Case> cases = {
        {"keyset.button_k", [&] { return set.office().isOpen(); }, [&] { set.office().setOpen(false, false); }},
        {"keyset.button_t", [&] { return set.pub().isOpen(); }, [&] { set.pub().setOpen(false); }},
        {"keyset.button_b", [&] { return set.construction().isOpen(); }, [&] { set.construction().setOpen(false); }},
    };
    for (const Case& c : cases) {
        press(c.legend);
        EXPECT_TRUE(c.open()) << c.legend;
        c.close();
        state().processWindowRequests();
        // Puts back the state asserted before the loop. Each key then starts with no building
        // window open and is not judged against the window of the case before.
        set.building().setOpenWindow(Client::UiProxyBuilding::kNoWindow);
    }
}

// Separates two ways to the same function. A click on the legend's F1 or F5 has no effect, while
// the key's control id makes the HUD press another element, and that element's press asks for the
// window.
TEST_F(HudInput, FOneAndFFiveLegendButtonsDoNothingWhileTheirKeysPressTheFleetListAndTheChronicle)
{
    open();
    press("keyset.button_f1");
    press("keyset.button_f5");
    EXPECT_TRUE(client.state.windowRequests().empty());
    EXPECT_FALSE(client.proxies.chronicle().isOpen());

    struct Case {
        std::uint32_t control;
        const char* target;
        std::uint32_t window;
    };
    for (const Case& c : {Case{0x528001F7, "board_r.button_liste", Client::UiProxyConvoy::kFleetListWindow},
                          Case{0x866D6537, "board_l.button", Client::UiProxyChronicle::kWindow}}) {
        // The ids are kept unsigned because 0x866D6537 does not fit a signed 32-bit integer. The
        // cast keeps its bits and gives the handler a negative number.
        ASSERT_TRUE(hud->onKeyPress(static_cast<std::int32_t>(c.control))) << c.target;
        // The movie reports the end of the button's press; the element then posts it.
        hud->elementAt(c.target)->fireAction();
        m_hudMovie->queue().dispatchAll();
        EXPECT_TRUE(windowRequested(c.window)) << c.target;
    }
}

TEST_F(HudInput, EscapeShrinksTheChatFirstThenEndsTheVideoThenLeavesTheConstructionThenOpensTheMenu)
{
    Database::Town* town = world->towns()[0].get();
    observation().observeTown(town);
    trader->addMoney(10000000, 1);
    open();
    Client::UiProxySet& set = client.proxies;
    // Earlier requests are processed before the key, never after it, so each check that follows
    // sees only what this one Escape asked for.
    const auto escape = [&] {
        state().processWindowRequests();
        press("keyset.button_esc");
    };

    // The chat's history open: only back to its recent lines.
    set.net().setGameRunning(3);
    escape();
    // The value goes from 3 to 1, not to 0. The chat stays at 1 for the rest of the test, so the
    // later steps also show that this value no longer takes the Escape for itself.
    EXPECT_EQ(set.net().gameRunning(), 1);
    EXPECT_FALSE(windowRequested(Client::UiProxyGame::kIngameMenuWindow));

    // An add-on video running: it ends.
    ASSERT_TRUE(set.video().queueVideo(Client::UiProxyVideo::kEvent, 1, 0));
    const std::int32_t video = set.video().entries().back().serial;
    // The HUD takes the queued video as its current one when the signal names its serial. A
    // current video of 0 means that none is running.
    hud->onVideoSignal(Client::UiProxyVideo::kPanelFresh, video);
    ASSERT_EQ(hud->currentVideo(), video);
    escape();
    EXPECT_EQ(hud->currentVideo(), 0);
    // Ending the video has to clear both sides: the HUD's current serial and the entry in the
    // proxy's list.
    EXPECT_TRUE(std::ranges::none_of(set.video().entries(), [&](const auto& e) { return e.serial == video; }));
    EXPECT_FALSE(windowRequested(Client::UiProxyGame::kIngameMenuWindow));

    // A building being placed: the placement ends.
    set.construction().selectType(Database::BuildingType::kTownFountainSmall);
    set.construction().startBuild();
    ASSERT_TRUE(set.construction().placing());
    escape();
    EXPECT_FALSE(set.construction().placing());
    EXPECT_FALSE(windowRequested(Client::UiProxyGame::kIngameMenuWindow));

    // Nothing else: the in-game menu.
    escape();
    EXPECT_TRUE(windowRequested(Client::UiProxyGame::kIngameMenuWindow));
}

// Three convoys are needed to tell the directions apart. With two, another step forward would also
// come back to the second convoy; with three, two steps forward end on a different one, so only a
// real step back returns to it.
TEST_F(HudInput, TabSelectsTheNextConvoyShiftTabThePreviousAndInASeaBattleNothing)
{
    convoyOf(*trader, 1, 0, 500);
    Database::Convoy& second = convoyOf(*trader, 1, 0, 500);
    convoyOf(*trader, 1, 0, 500);
    open();
    select(second);
    press("keyset.button_tab");
    Database::Convoy* next = observation().convoy();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, &second);
    client.proxies.shiftHeld = true;
    press("keyset.button_tab");
    EXPECT_EQ(observation().convoy(), &second) << "Shift+Tab goes back";
    client.proxies.shiftHeld = false;

    // The battle part needs a HUD bound in that state. The second convoy is selected again, and
    // Tab must leave it selected although two others could follow.
    releaseHud();
    goTo(StateMgr::kSeaBattle);
    open();
    select(second);
    press("keyset.button_tab");
    EXPECT_EQ(observation().convoy(), &second);
}

TEST_F(HudInput, ControlTogglesTheTownNamesOnTheSeaMapAndTheBuildingLabelsInTheTownView)
{
    open();
    Client::UiProxyGame& game = client.proxies.game();
    // The starting values are recorded and not assumed, so the test checks changes and not fixed
    // states. On the sea map only flag A may change, in the town view only flag B.
    const bool names = game.stateFlagA();
    const bool labels = game.stateFlagB();
    press("keyset.button_control");
    EXPECT_EQ(game.stateFlagA(), !names);
    EXPECT_EQ(game.stateFlagB(), labels) << "no town view";
    press("keyset.button_control");
    EXPECT_EQ(game.stateFlagA(), names);

    releaseHud();
    goTo(StateMgr::kTown);
    open();
    // Being in the town state is not enough for this part: the HUD's town view is switched on as
    // well, so that Control reaches the building labels.
    hud->setTownView(true);
    press("keyset.button_control");
    EXPECT_EQ(game.stateFlagA(), names) << "not on the sea map";
    EXPECT_EQ(game.stateFlagB(), !labels);
}

TEST_F(HudInput, TheTabButtonsToggleTheirPagesAtTheirHeights)
{
    Database::Convoy& convoy = convoyOf(*trader, 2, 0, 500);
    open();
    openScrollFor(convoy);
    struct Step {
        const char* button;
        std::int32_t tab;
        double height;
    };
    // The steps are one sequence, and each result depends on the tab left by the step before. A
    // button pressed for the open tab closes it and sends the scroll to 226. A button for another
    // tab switches straight over, as from goods at 568 to captain at 500, with no closing in
    // between.
    const std::vector<Step> steps = {
        {"scroll_r.elemente.button_schiffe", GuiHud::kShipTab, 568.0},
        {"scroll_r.elemente.button_schiffe", GuiHud::kNoTab, 226.0},
        {"scroll_r.elemente.button_schiffe", GuiHud::kShipTab, 568.0},
        {"scroll_r.elemente.button_waren", GuiHud::kGoodsTab, 568.0},
        {"scroll_r.elemente.button_kapitaen", GuiHud::kCaptainTab, 500.0},
        {"scroll_r.elemente.button_kapitaen", GuiHud::kNoTab, 226.0},
        {"scroll_r.elemente.button_route", GuiHud::kRouteTab, 568.0},
        {"scroll_r.elemente.button_waren", GuiHud::kGoodsTab, 568.0},
        {"scroll_r.elemente.button_waren", GuiHud::kNoTab, 226.0},
    };
    for (const Step& s : steps) {
        // 5 is only a marker that differs from -1. Without it, the check after the press could not
        // show that changing the tab clears the chosen ship.
        hud->setListShip(5);
        press(s.button);
        EXPECT_EQ(hud->tab(), s.tab) << s.button;
        EXPECT_EQ(scrollTarget(), s.height) << s.button << " to tab " << s.tab;
        EXPECT_EQ(hud->listShip(), -1) << s.button;
        // Lets the scroll arrive before the next press, so scrollTarget cannot report the tween of
        // the previous step. Between two pages of 568 there may be no movement at all, and then
        // the height is read from the movie.
        settle();
    }
    // The last step closed the page, yet the list still holds the convoy's two ships: closing a
    // tab does not empty it.
    EXPECT_EQ(hud->shipList()->itemCount(), 2) << "the ship tab filled the list";
}

TEST_F(HudInput, WithACartTrainShownTheShipAndOrganisationButtonsOpenItsOrganisation)
{
    Database::Town* town = world->towns()[0].get();
    auto trek = Core::makeRef<Database::Trek>();
    trek->initialize(trader, 1, town, nullptr, 0);
    client.translation.getId(*trek);
    open();
    // Both buttons must give the same result, so each round builds up the whole state again. The
    // goods tab is opened first so that ending on kNoTab is a real change, and older requests are
    // processed so that the window request is new.
    for (const char* button : {"scroll_r.elemente.button_schiffe", "scroll_r.elemente.button_treckorga"}) {
        client.proxies.trekList().selectTrek(trek.get());
        hud->refreshSelection();
        settle();
        hud->setTab(GuiHud::kGoodsTab);
        state().processWindowRequests();
        press(button);
        EXPECT_EQ(hud->tab(), GuiHud::kNoTab) << button;
        EXPECT_TRUE(windowRequested(Client::UiProxyTrekList::kOrganizeWindow)) << button;
        client.proxies.trekList().closeOrganize();
        state().processWindowRequests();
    }
    // The proxy was given a plain pointer to the trek, so the selection is dropped while this test
    // still holds it.
    client.proxies.trekList().selectTrek(nullptr);
}

TEST_F(HudInput, TheSameShipRowsNamePressedTwiceInARowSwitchesItsRoleAnotherRowBetweenDoesNot)
{
    openShipListOf(knownConvoy(1, 2));
    ASSERT_EQ(hud->shipList()->itemCount(), 3);
    // The row's element is looked up at every press and not kept, so the test does not depend on
    // an element surviving a refill of the list. A missing row gives null, which hoverAndPress
    // reports.
    const auto nameButton = [&](std::int32_t row) {
        NGFxGUI::ShipListElement* element = shipRow(row);
        return element != nullptr ? element->maskButton() : nullptr;
    };

    // Row 0 (the armed ship), row 1, row 0 again: no row twice in a row, nothing is asked.
    for (std::int32_t row : {0, 1, 0}) {
        hoverAndPress(nameButton(row));
    }
    EXPECT_TRUE(armingRequests().empty());
    // Row 0 a second time in a row: its ship is asked to leave the fighting role.
    hoverAndPress(nameButton(0));
    EXPECT_EQ(armingRequests(), (std::vector<std::pair<std::int32_t, bool>>{{shipOf(0), false}}));
    // lastShipRow holds the ship's network id, not the row's number, despite its name.
    EXPECT_EQ(hud->lastShipRow(), shipOf(0));
    // The row's name also chose the ship for the panel.
    EXPECT_EQ(hud->listShip(), shipOf(0));
}

// Unlike the name, the cannon needs no second press: one press on each row sends one request. The
// role asked for is the opposite of the one the ship has, so the armed ship gets false and the
// unarmed one true.
TEST_F(HudInput, AShipRowsCannonSwitchesItsShipsFightingRoleEitherWay)
{
    Database::Convoy& convoy = knownConvoy(1, 2);
    for (const auto& ship : convoy.ships()) {
        // Set before the list is opened, so the rows are built from ships that already carry the
        // value.
        ship->setValueByte(4); // guns to fight with
    }
    openShipListOf(convoy);
    ASSERT_EQ(hud->shipList()->itemCount(), 3);
    const auto cannonOf = [&](std::int32_t row) {
        NGFxGUI::ShipListElement* element = shipRow(row);
        return element != nullptr ? element->levelButton() : nullptr;
    };
    ASSERT_NE(cannonOf(0), nullptr);
    ASSERT_NE(cannonOf(1), nullptr);

    // The armed ship is asked to leave the fighting role, an unarmed one to take it.
    hoverAndPress(cannonOf(0));
    hoverAndPress(cannonOf(1));
    EXPECT_EQ(armingRequests(), (std::vector<std::pair<std::int32_t, bool>>{{shipOf(0), false}, {shipOf(1), true}}));
}

TEST_F(HudInput, TheShipListsSelectionShowsTheCheckedRowsShipAndNoneOutsideTheVisibleRows)
{
    openShipListOf(knownConvoy(1, 1));
    NGFxGUI::GuiList* list = hud->shipList();
    ASSERT_EQ(list->itemCount(), 2);
    // Pressing the row itself, not a button in it, checks it. The panel must then follow the item
    // at the same index, here 1 of the two rows.
    hoverAndPress(list->rowElement(1));
    EXPECT_EQ(hud->listShip(), list->itemAt(1)->id);
    EXPECT_TRUE(visible("_level0.hud.scroll_r.elemente.schiff"));

    // A selection the visible rows do not show leaves no list ship.
    list->selectIndex(0, -1, false);
    // Unchecking the row leaves no visible row checked although an index was just selected. The
    // change message is posted by hand so that the HUD reads the list again and falls back to -1.
    list->rowElement(0)->setChecked(false);
    list->post(GuiMessage::kChanged);
    m_hudMovie->queue().dispatchAll();
    EXPECT_EQ(hud->listShip(), -1);
}

TEST_F(HudInput, ButtonsAskTheProxiesForTheirWindowsAndRequests)
{
    Database::Convoy& convoy = convoyOf(*trader, 2, 0, 500);
    Database::Town* town = world->towns()[0].get();
    observation().observeTown(town);
    open();
    select(convoy);
    Client::UiProxySet& set = client.proxies;
    struct Case {
        const char* button;
        std::function<bool()> done;
    };
    // The order matters for the two minimap buttons. The town button's condition means something
    // only because the world button has turned the sea map on just before it. The pirate and town
    // requests of the captain's page concern the convoy selected above.
    const std::vector<Case> cases = {
        {"board_l.button", [&] { return windowRequested(Client::UiProxyChronicle::kWindow); }},
        {"board_r.button",
         [&] { return set.logbookWindow().isOpen() && set.logbookWindow().startPage() == 3; }},
        {"board_r.button_liste", [&] { return windowRequested(Client::UiProxyConvoy::kFleetListWindow); }},
        {"options_button", [&] { return windowRequested(Client::UiProxyGame::kIngameMenuWindow); }},
        {"scroll_t.elemente.button_li", [&] { return set.trade().town() == town && set.trade().isViewOnly(); }},
        {"board_r.button_minimap_world", [&] { return set.townList().seaMapShown(); }},
        {"board_r.button_minimap_town", [&] { return !set.townList().seaMapShown(); }},
        {"scroll_r.elemente.captains.button_pirat",
         [&] { return !ClientTest::queuedRequests<Client::ActionPlayerPirateConvoy>(sendQueue).empty(); }},
        {"scroll_r.elemente.captains.button_town",
         [&] { return !ClientTest::queuedRequests<Client::ActionPlayerWatchConvoy>(sendQueue).empty(); }},
    };
    for (const Case& c : cases) {
        state().processWindowRequests();
        press(c.button);
        EXPECT_TRUE(c.done()) << c.button;
        state().processWindowRequests();
    }
    // The minimap's mode buttons tell the screens when they change it.
    const std::vector<ClientTest::Signal> signals = takeSignals();
    // The signals were last emptied in open(), so this counts over the whole loop: one View signal
    // for the world button and one for the town button. A third would mean that another button of
    // the table also raises it.
    EXPECT_EQ(std::ranges::count(signals, static_cast<std::uint32_t>(Client::GuiSignalId::View), &ClientTest::Signal::id),
              2);

    // The game speed buttons.
    press("board_l.button_minus");
    press("board_l.button_plus");
    const auto speeds = ClientTest::queuedRequests<Client::ActionGameSpeed>(sendQueue);
    ASSERT_EQ(speeds.size(), 2u);
    EXPECT_EQ(speeds[0]->payload().command, Client::ActionGameSpeed::kLower);
    EXPECT_EQ(speeds[1]->payload().command, Client::ActionGameSpeed::kRaise);

    // Back to the sea map only from the town view.
    const std::size_t queued = client.state.stateQueue().size();
    press("scroll_t.elemente.button_re");
    EXPECT_EQ(client.state.stateQueue().size(), queued);
}

TEST_F(HudInput, TheMarketKeyOpensTheMarketToTradeAndTheTownEmblemOnlyToView)
{
    Database::Town* town = world->towns()[0].get();
    Database::Convoy& convoy = TestSupport::TestWorld::addConvoy(*trader, town, {.cargo = true, .ships = 1});
    open();
    // The flag both picks the element and is the expected isViewOnly value: the key gives false,
    // the emblem true. The trade is closed after each round so that the second opening is a new
    // one.
    for (const bool emblem : {false, true}) {
        select(convoy);
        observation().observeTown(town);
        press(emblem ? "scroll_t.elemente.button_li" : "keyset.button_m");
        EXPECT_TRUE(client.proxies.trade().isOpen()) << emblem;
        EXPECT_EQ(client.proxies.trade().town(), town) << emblem;
        EXPECT_EQ(client.proxies.trade().isViewOnly(), emblem);
        client.proxies.trade().close();
        state().processWindowRequests();
    }
}

TEST_F(HudInput, TheRoutePagesButtonsMakeARouteOpenItsEditorAndItsLoadAndSaveWindow)
{
    Database::Convoy& convoy = convoyOf(*trader, 1, 0, 500);
    open();
    select(convoy);
    Client::UiProxyAutoTrade& routes = client.proxies.autoTrade();
    NGFxGUI::GuiTextInput* name = hud->nameInput(2);
    ASSERT_NE(name, nullptr);
    // Made focusable first, so that the check after the press shows the new route taking the focus
    // away and not a field that never had it.
    name->setEnabled(true, true, true);

    // A new route: made, its name not typed into from the HUD, and the editor opened.
    ASSERT_EQ(hud->routeButtonValue(), 0);
    press("scroll_r.elemente.route.route_new.button_new");
    EXPECT_EQ(ClientTest::queuedRequests<Client::ActionAutoTradeCreate>(sendQueue).size(), 1u);
    EXPECT_FALSE(name->isFocusable());
    EXPECT_TRUE(windowRequested(Client::UiProxyAutoTrade::kEditorWindow));
    state().processWindowRequests();

    struct Case {
        const char* button;
        std::uint8_t mode;
    };
    // Both buttons open the same window, and only the mode tells them apart: 1 for saving, 0 for
    // loading. Closing it and processing the request in between makes the second opening stand on
    // its own.
    for (const Case& c : {Case{"scroll_r.elemente.route.details.button_save", 1},
                          Case{"scroll_r.elemente.route.route_new.button_load", 0}}) {
        press(c.button);
        EXPECT_TRUE(windowRequested(Client::UiProxyAutoTrade::kLoadSaveWindow)) << c.button;
        EXPECT_EQ(routes.loadSaveMode(), c.mode) << c.button;
        routes.closeLoadSave();
        state().processWindowRequests();
    }
}

TEST_F(HudInput, ATownButtonEntersItsTownAndItsRightReleaseSendsTheSelectedConvoyThere)
{
    Database::Town* home = world->towns()[0].get();
    Database::Town& other = *TestSupport::TestWorld::addTown(*world.get(), {});
    TestSupport::TestWorld::addConvoy(*trader, home, {.cargo = true, .ships = 1});
    Database::Convoy& atSea = convoyOf(*trader, 1, 0, 500);
    // The towns are listed before the HUD opens, in the order of the world. Button 0 therefore
    // belongs to home and button 1 to the other town, and the assertion on the tooltip id of 1
    // confirms that numbering.
    for (const auto& town : world->towns()) {
        client.proxies.townList().addTown(town.get());
    }
    open();
    ASSERT_GE(hud->townButtons().size(), 2u);
    ASSERT_EQ(hud->townButtons()[1]->getTooltipId(), 1);

    select(atSea);
    hud->townButtons()[1]->post(GuiMessage::kRightButtonUp);
    m_hudMovie->queue().dispatchAll();
    const auto sent = ClientTest::queuedRequests<Client::ActionPlayerSendConvoy>(sendQueue);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->payload().convoy.get(), &atSea);
    EXPECT_EQ(sent[0]->payload().location.get(), &other);

    // Its press enters the town where the player has a convoy, not the other.
    press(hud->townButtons()[1].get());
    // The order sent above is only queued, so the convoy has not reached the other town. Its
    // button must therefore leave the state queue empty, while home, with a convoy in port, lets
    // the player in.
    EXPECT_TRUE(client.state.stateQueue().empty());
    press(hud->townButtons()[0].get());
    EXPECT_EQ(observation().town(), home);
    EXPECT_FALSE(client.state.stateQueue().empty());
}

TEST_F(HudInput, AHideoutButtonsRightReleaseSendsTheSelectedConvoyAgainstItsPlaceAndItsPressDoesNothing)
{
    Database::Town& place = *TestSupport::TestWorld::addTown(*world.get(), {});
    Database::Convoy& atSea = convoyOf(*trader, 1, 0, 500);
    open();
    ASSERT_FALSE(hud->hideoutButtons().empty());
    NGFxGUI::GuiMouseControlButton& hideout = *hud->hideoutButtons()[0];
    // The button carries its place's id, as the minimap's markers fill it.
    hideout.setTooltipId(static_cast<std::int32_t>(client.translation.getId(place)));
    select(atSea);
    // The press comes before the right release, while no request has been queued. An empty queue
    // then proves that the press alone sends nothing.
    press(&hideout);
    EXPECT_TRUE(ClientTest::queuedRequests<Client::ActionPlayerSendConvoy>(sendQueue).empty());
    hideout.post(GuiMessage::kRightButtonUp);
    m_hudMovie->queue().dispatchAll();
    const auto sent = ClientTest::queuedRequests<Client::ActionPlayerSendConvoy>(sendQueue);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->payload().convoy.get(), &atSea);
    EXPECT_EQ(sent[0]->payload().location.get(), &place);
}

TEST_F(HudInput, AHintRowOpensItsPageUnlessTheFleetListIsOpenOrABuildingIsPlaced)
{
    observation().observeTown(world->towns()[0].get());
    trader->addMoney(10000000, 1);
    open();
    Client::UiProxySet& set = client.proxies;
    set.messages().addHint(Client::AdvisorHint::kTown, 0, 0);
    const std::int32_t hint = set.messages().hints().back().id;
    // The HUD is given only the hint's id, and the row carries the same id as its tooltip id,
    // which links the pressed row to its hint.
    hud->addHint(hint);
    NGFxGUI::GuiListElement* row = hud->hintList()->rowElement(0);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->getTooltipId(), hint);

    // The two blocked cases come before the successful one, because the logbook must still be
    // closed for their checks to mean anything. The same row is pressed all three times, so a
    // refused press must also leave the row in place.
    set.convoy().showFleetList(true);
    ASSERT_TRUE(set.convoy().isFleetListOpen());
    press(row);
    EXPECT_FALSE(set.logbookWindow().isOpen()) << "the fleet list is open";
    set.convoy().showFleetList(false);
    state().processWindowRequests();

    set.construction().selectType(Database::BuildingType::kTownFountainSmall);
    set.construction().startBuild();
    ASSERT_TRUE(set.construction().placing());
    press(row);
    EXPECT_FALSE(set.logbookWindow().isOpen()) << "a building is being placed";
    set.construction().finishMode();
    state().processWindowRequests();

    press(row);
    EXPECT_TRUE(set.logbookWindow().isOpen());
    EXPECT_EQ(set.logbookWindow().startPage(), 0);
}

TEST_F(HudInput, TheMediterraneanEntranceOpensTheExpeditionOnItsPressAndItsRightRelease)
{
    open();
    NGFxGUI::GuiFocusElement* entrance = hud->elementAt("btn_mediterranean");
    ASSERT_NE(entrance, nullptr);
    for (std::int32_t kind : {GuiMessage::kPressed, GuiMessage::kRightButtonUp}) {
        // The dialogs are cleared in every round. Without that, the entry from the press would
        // also satisfy the check for the right release.
        client.proxies.dialogList().clear();
        state().processWindowRequests();
        entrance->post(kind);
        m_hudMovie->queue().dispatchAll();
        // Without a selected convoy the check refuses it with its dialog.
        EXPECT_FALSE(client.proxies.dialogList().entries().empty()) << kind;
    }
}

// The convoy is placed in the town with two ships. Closing the organisation and processing the
// request leaves no window pending at the end.
TEST_F(HudInput, TheShipListsOrganiseButtonOpensTheOrganisationOfAConvoyInPort)
{
    Database::Town* town = world->towns()[0].get();
    Database::Convoy& convoy = TestSupport::TestWorld::addConvoy(*trader, town, {.cargo = true, .ships = 2});
    open();
    select(convoy);
    press("scroll_r.elemente.schiffsliste.button_organize");
    EXPECT_TRUE(windowRequested(Client::UiProxyConvoy::kOrganizeWindow));
    client.proxies.convoy().closeOrganize();
    state().processWindowRequests();
}

TEST_F(HudInput, AMinimapRightClickSendsTheSelectedConvoyOnlyWhileTheMinimapShowsTheSeaMap)
{
    Database::Town* town = world->towns()[0].get();
    Database::Convoy& convoy = TestSupport::TestWorld::addConvoy(*trader, town, {.cargo = true, .ships = 1});
    open();
    select(convoy);
    // The convoy holds its town: the order waits for the answer to the question, keeping the point.
    town->defenceConvoy = &convoy;
    const double left = hud->minimapX();
    const double top = hud->minimapY();
    const Shared::SeaMapData& map = rules->seaMapMovement;

    // The offsets are fractions of a minimap 246 wide and 184 high: 123 / 246 is one half and 46 /
    // 184 one quarter. The target is that share of the map's width and height added to its offset,
    // and the proxy's Y comes from the map's Z axis.
    minimapClick(GuiMessage::kRightButtonUp, left + 123.0, top + 46.0);
    ASSERT_EQ(client.proxies.convoy().pendingTarget(), Client::UiProxyConvoy::kPositionTarget);
    EXPECT_EQ(client.proxies.convoy().targetX(), map.seaMapOffsetX + map.seaMapWidth / 2);
    EXPECT_EQ(client.proxies.convoy().targetY(), map.seaMapOffsetZ + map.seaMapHeight / 4);
    client.proxies.convoy().setPendingTarget(Client::UiProxyConvoy::kNoTarget);

    // The largest position of the world: it stays below the 16 bits' sign, so it arrives whole.
    ASSERT_LT(map.seaMapOffsetX + map.seaMapWidth, 32768u);
    ASSERT_LT(map.seaMapOffsetZ + map.seaMapHeight, 32768u);
    // The point lies 0.01 short of the right and lower edges. The result is cut down to a whole
    // number, so it gives the last position, width - 1 and height - 1, and not the first one
    // outside the map.
    minimapClick(GuiMessage::kRightButtonUp, left + 245.99, top + 183.99);
    EXPECT_EQ(client.proxies.convoy().targetX(), map.seaMapOffsetX + map.seaMapWidth - 1);
    EXPECT_EQ(client.proxies.convoy().targetY(), map.seaMapOffsetZ + map.seaMapHeight - 1);
    // The target is reset because the last part of the test expects kNoTarget. Left as it was, the
    // answer of this click would make that check fail.
    client.proxies.convoy().setPendingTarget(Client::UiProxyConvoy::kNoTarget);

    // In the town, with the minimap on the town map, a right click does nothing.
    releaseHud();
    goTo(StateMgr::kTown);
    open();
    select(convoy);
    ASSERT_EQ(client.proxies.game().currentViewKind(), Client::UiProxyGame::kViewTown);
    minimapClick(GuiMessage::kRightButtonUp, left + 123.0, top + 46.0);
    EXPECT_EQ(client.proxies.convoy().pendingTarget(), Client::UiProxyConvoy::kNoTarget);
    town->defenceConvoy = nullptr;
}

TEST_F(HudInput, AMinimapLeftClickJumpsTheSeaMapCameraByTheViewState)
{
    open();
    const double left = hud->minimapX();
    const double top = hud->minimapY();
    const Shared::SeaMapData& map = rules->seaMapMovement;
    Client::UiMapFocus& focus = client.proxies.mapFocus();
    // The point is the middle of the minimap on both axes, 123 of 246 and 92 of 184, so each
    // pending coordinate is the map's offset plus half its extent.
    minimapClick(GuiMessage::kLeftButtonDown, left + 123.0, top + 92.0);
    ASSERT_TRUE(focus.isPending());
    EXPECT_EQ(focus.pendingX(), static_cast<std::int32_t>(map.seaMapOffsetX + map.seaMapWidth / 2));
    EXPECT_EQ(focus.pendingZ(), static_cast<std::int32_t>(map.seaMapOffsetZ + map.seaMapHeight / 2));

    // In the town with the town map: the town camera, never the sea map.
    releaseHud();
    client.proxies.mapFocus().setClient(&client);
    goTo(StateMgr::kTown);
    open();
    minimapClick(GuiMessage::kLeftButtonDown, left + 10.0, top + 10.0);
    // The first click left a point pending. For this to be false, that point must be gone by now
    // and the new click must not have set another.
    EXPECT_FALSE(focus.isPending());
    const std::size_t queued = client.state.stateQueue().size();

    // In the town with the world map shown: the sea map's point, and off to the sea map.
    client.proxies.townList().setSeaMapShown(true);
    minimapClick(GuiMessage::kLeftButtonDown, left + 123.0, top + 92.0);
    EXPECT_TRUE(focus.isPending());
    // Besides the pending point, the click has to queue a change of state, because the camera can
    // jump on the sea map only after the player has left the town.
    EXPECT_GT(client.state.stateQueue().size(), queued);
    client.proxies.townList().setSeaMapShown(false);
}

TEST_F(HudInput, TheReloadButtonsHastenTheirTowerAndBringTheirGaugeBackWhileThePointerRests)
{
    open();
    // The first reload takes slot 0, whose element is reload1, so the names in the movie count
    // from one. Its haste button carries the building's id, 7, as its tooltip id.
    hud->showReload(7);
    NGFxGUI::GuiFocusElement* haste = hud->elementAt("reloads.reload1.button_haste");
    ASSERT_NE(haste, nullptr);
    ASSERT_EQ(haste->getTooltipId(), 7);
    // The gauge's appearance is finished first. An animation found after fadeReload can then only
    // be the fading out, which the focus below has to turn round.
    settle();
    hud->fadeReload(0);
    ASSERT_FALSE(hud->animations().empty());

    haste->post(GuiMessage::kFocus);
    m_hudMovie->queue().dispatchAll();
    EXPECT_EQ(hud->reloadState(0), GuiHud::kReloadShown);
    EXPECT_EQ(hud->reloadBuilding(0), 7);
    // A slot of -1 is empty. The returning gauge must stay in slot 0, and settling then brings its
    // alpha back to the full 100.
    EXPECT_EQ(hud->reloadBuilding(1), -1) << "the same slot, not a second one";
    settle();
    EXPECT_EQ(number("_level0.hud.reloads.reload1._alpha"), 100.0);

    haste->post(GuiMessage::kUnfocus);
    m_hudMovie->queue().dispatchAll();
    ASSERT_FALSE(hud->animations().empty());
    EXPECT_EQ(hud->animations().front().id, GuiHud::kReloadOutTween);
}

TEST_F(HudInput, TheVideosReportsReachTheProxyOnlyWhileAnAddOnVideoRuns)
{
    open();
    Client::UiProxyVideo& videos = client.proxies.video();
    // The video is looked up by the checksum of its full path in the movie, because elementAt
    // takes only paths relative to the HUD.
    auto* video = NGFxGUI::guiCast<NGFxGUI::GuiFocusElement>(
        m_hudMovie->findElement(NGFxGUI::crc32("_level0.hud.dovar.group_video.video")));
    ASSERT_NE(video, nullptr);
    // No video has been queued or made current yet, so the report must pass without adding an
    // entry or failing.
    video->post(NGFxGUI::GuiVideo::kPlayStopped);
    m_hudMovie->queue().dispatchAll();
    EXPECT_TRUE(videos.entries().empty());

    ASSERT_TRUE(videos.queueVideo(Client::UiProxyVideo::kEvent, 1, 0));
    const std::int32_t serial = videos.entries().back().serial;
    hud->onVideoSignal(Client::UiProxyVideo::kPanelFresh, serial);
    // A stream error must end the current video just as a normal stop would. The check is for the
    // serial and not for an empty list, so other entries would not disturb it.
    video->post(NGFxGUI::GuiVideo::kStreamError);
    m_hudMovie->queue().dispatchAll();
    EXPECT_TRUE(std::ranges::none_of(videos.entries(), [&](const auto& e) { return e.serial == serial; }));
}

} // namespace
