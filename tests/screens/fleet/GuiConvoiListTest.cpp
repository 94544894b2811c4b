// The fleet list over its bundled movie, opened through the convoy proxy of a client whose state
// manager, send queue and GUI player are real and whose simulation holds a small world of two
// towns and the player's two convoys: the rows' fills, the sort buttons and their arrows, the
// pages and their empty panels, closing, the per-frame updates, and the movie's bindings, layout
// and texts.
#include "client/StateMgrFixture.h"
#include "client/ControlConfig.h"
#include "client/GuiSignal.h"
#include "client/Ui/UiProxyTrekList.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/TextIds.h"
#include "core/Messaging/MessageCentral.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Fleet/Trek.h"
#include "database/Traders/PlayerData.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "l10n/L10nLib.h"
#include "l10n/L10n.h"
#include "l10n/LoadedTable.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/common/BaseListItem.h"
#include "screens/fleet/GuiConvoiList.h"
#include "screens/fleet/GuiGroupExpeditionWareDisplayGeneric.h"
#include "screens/trade/GuiTradeRouteButton.h"
#include "screens/common/ScreenRegistry.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/ReplacedInstance.h"
#include "support/TestWorld.h"

#include "support/MovieChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using NGFxGUI::ConvoiListItem;
using NGFxGUI::GuiConvoiList;

// Ends with a dot, so that a child's path can be appended directly.
constexpr const char* kDialog = "_level0.konvoiliste.dialog.";

// Keeps the low byte of each UTF-16 unit, which is right for plain ASCII texts only. An en dash
// (U+2013) would shrink to 0x13, so the tests that expect one compare the wide text instead.
std::string narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// The bundled English table, as the running game shows it.
using l10ntest::BundledTexts;

// Records which field texts the tooltips asked for.
class AskedHost : public NGFxGUI::TooltipHost {
public:
    const char* tooltipFieldTextId(std::int32_t kind) override
    {
        // Notes the kind and then answers from the client's own table, so the tooltip still gets
        // its real text id while the test sees what was asked and how often.
        asked.push_back(kind);
        return Client::tooltipFieldTextId(static_cast<std::uint32_t>(kind));
    }
    std::vector<std::int32_t> asked;
};

// Holds a client with a built world and drives the fleet list as the game does: the proxy requests
// the window, the state manager carries the request out, and presses are delivered through the
// message queues. Tests call open() or shown() first, because both set m_movie, which dispatch(),
// view() and the path helpers read without a check.
class FleetScreen : public ClientTest::StateMgrFixture {
protected:
    FleetScreen()
    {
        NGFxGUI::registerScreens(*player, {client.proxies, &client});
        TestSupport::TestWorld plan;
        // The two convoys differ on purpose: the first has two ships of type 2 and lies in town 0,
        // the second has one ship of type 4 and lies in town 1. The row tests tell them apart by
        // ship count, icon and town.
        plan.town({.market = true, .cell = Database::SeaMapCell{10, 10}})
            .town({.market = true, .cell = Database::SeaMapCell{40, 12}})
            .trader({.home = 0, .player = true})
            .convoy({.owner = 0, .town = 0, .cargo = true, .ships = 2, .shipType = 2})
            .convoy({.owner = 0, .town = 1, .cargo = true, .ships = 1, .shipType = 4});
        // The records are taken from the plan before build() and used throughout the tests, so
        // they have to stay the same objects in the built world.
        home = &plan.townAt(0);
        away = &plan.townAt(1);
        trader = &plan.traderAt(0);
        first = &plan.convoyAt(0);
        second = &plan.convoyAt(1);
        // Unequal capacities give the capacity sort a definite order: ascending puts the second
        // convoy (100) before the first (300).
        first->cargo()->setCapacity(300);
        second->cargo()->setCapacity(100);
        // Brings both convoys to full condition, which a row shows as 1.0. The condition bar tests
        // start from that figure and its full mask width of 93.
        for (Database::Convoy* convoy : {first, second}) {
            for (const auto& ship : convoy->ships()) {
                ship->applyUpgrade(0, 0, 10000, 50, 0);
                ship->setHitPoints(10000);
            }
            convoy->setCondition(100);
        }
        world = plan.build();
        // Asks for the ids of the convoys and ships before the simulation and the proxies get the
        // world. The tests compare rows with these ids through id().
        for (Database::Convoy* convoy : {first, second}) {
            client.translation.getId(*convoy);
            for (const auto& ship : convoy->ships()) {
                client.translation.getId(*ship);
            }
        }
        // The simulation gets its client and rules first, then the world, and the proxies are
        // connected once client.simulation points to it.
        simulation.init(&client, *rules);
        client.simulation = &simulation;
        simulation.setWorld(world.get());
        client.proxies.connect(&client);
        // The order of these two calls sets the town indices that rows carry: home is 0 and away
        // is 1. Swapping them would break the expectations on townIndex and targetTownIndex.
        client.proxies.townList().addTown(home);
        client.proxies.townList().addTown(away);
        // The local player has to be the trader who owns the convoys, since the screen lists that
        // player's fleet.
        observation().setLocalPlayer(trader);
        observation().setLocalPlayerSlot(0);
        goTo(Client::StateMgr::kSeaMap);
        // Drops whatever the setup and the state change put in the queue, so each test starts with
        // an empty one.
        sendQueue.clear();
    }
    // Takes things down from the user to the used: windows first, then the proxies their screens
    // were registered with, then the observation with its pointers to world records, and the
    // simulation last. The world itself is a member and is destroyed only after this body.
    ~FleetScreen() override
    {
        // The host may be a local of the test body, which is already gone when the fixture is
        // destroyed, so the static pointer must not keep it.
        NGFxGUI::GuiTooltipp::setHost(nullptr);
        player->closeAllMovies();
        player->purgeClosedMovies();
        client.proxies.reset();
        observation().clear();
        observation().destroy();
        simulation.reset();
        client.simulation = nullptr;
    }

    Client::UiProxyConvoy& convoys() { return client.proxies.convoy(); }
    // List items and signals carry signed ids, hence the cast; passing the same record again lets
    // a test compare its row with the record.
    std::int32_t id(Database::Data* record) { return static_cast<std::int32_t>(client.translation.getId(*record)); }

    // Opens the fleet list through the proxy and finds its screen.
    GuiConvoiList* open()
    {
        // This only files a request; the window exists once shown() has had the state manager
        // process it.
        convoys().showFleetList(true);
        return shown();
    }
    // The fleet list's screen once the window requests are carried out and closed windows gone.
    GuiConvoiList* shown()
    {
        // The order matters: requests first, because they open and close windows, then the purge,
        // so that a window closed a moment ago is not found in place of the new one.
        state().processWindowRequests();
        player->purgeClosedMovies();
        for (const auto& movie : player->movies()) {
            // Elements are keyed by the CRC of their full path, so the root path of the screen
            // finds it in whichever movie holds it.
            if (auto* screen =
                    NGFxGUI::guiCast<GuiConvoiList>(movie->findElement(NGFxGUI::crc32("_level0.konvoiliste")))) {
                // A plain pointer that the player's list keeps alive. After a close and a purge it
                // is stale until the next successful search; when nothing is found it keeps its
                // former value.
                m_movie = movie.get();
                return screen;
            }
        }
        return nullptr;
    }
    // Delivers the movie's messages, then the player's, then the movie's once more, since handlers
    // run from the player's queue may have posted new ones to the movie. Without the last pass a
    // press could be left half handled.
    void dispatch() const
    {
        m_movie->queue().dispatchAll();
        player->messageQueue().dispatchAll();
        m_movie->queue().dispatchAll();
    }
    // Pressing only queues the message, so the handlers have run only after the dispatch. The
    // screen's state can be checked as soon as this returns.
    void press(NGFxGUI::GuiButton* button) const
    {
        button->press(true);
        dispatch();
    }
    movie::MovieView& view() const { return *m_movie->instance(); }
    std::string label(const std::string& path) const { return view().labelOf(path); }
    double number(const std::string& path) const { return view().getVariable(path).toNumber(); }
    // A value that is not a boolean counts as hidden. A mistyped path therefore also gives false,
    // so a check for a hidden clip says more when another check sees the same clip visible.
    bool visible(const std::string& path) const
    {
        const movie::Value value = view().getVariable(path + "._visible");
        return value.isBool() && value.toBool();
    }
    // Reads list 0, the convoys. The item is reached through its type id, and a null from itemAt
    // is passed on instead of being dereferenced.
    ConvoiListItem* convoyItem(GuiConvoiList& screen, std::int32_t index) const
    {
        NGFxGUI::GuiListItem* item = screen.list(0)->itemAt(index);
        return item != nullptr ? static_cast<ConvoiListItem*>(item->cast(ConvoiListItem::kTypeId)) : nullptr;
    }
    // The ids in the order the items stand in the convoy list, which is what a sort changes.
    std::vector<std::int32_t> rowIds(GuiConvoiList& screen) const
    {
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 0; i < screen.list(0)->itemCount(); ++i) {
            ids.push_back(screen.list(0)->itemAt(i)->id);
        }
        return ids;
    }
    // Builds the path of a child in a convoy row: row(1, "aufgabe.icon") gives
    // "_level0.konvoiliste.dialog.konvoiliste.list_item_1.button_set.aufgabe.icon".
    std::string row(std::int32_t index, const char* child) const
    {
        return std::string(kDialog) + "konvoiliste.list_item_" + std::to_string(index) + ".button_set." + child;
    }

    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    // Is given the raw pointer of central, so central has to be declared before it and is
    // destroyed after it.
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    BundledTexts texts;
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Client::Simulation simulation;
    // Declared after simulation and so destroyed before it; by then the destructor's body has
    // already reset the simulation.
    Database::WorldOwner world;
    // This and the record pointers below own nothing; they point to records of the world.
    Database::Town* home = nullptr;
    Database::Town* away = nullptr;
    Database::Trader* trader = nullptr;
    Database::Convoy* first = nullptr;
    Database::Convoy* second = nullptr;
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

TEST_F(FleetScreen, OpeningShowsTheConvoyListWithTheSelectedConvoysRowSelected)
{
    // The selection has to be made before the window opens, because the rows take it over when the
    // list is first filled.
    observation().observeConvoy(second);
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->page(), 0);
    EXPECT_EQ(screen->fleetList(), 0);
    EXPECT_TRUE(screen->list(0)->isVisible());
    EXPECT_FALSE(screen->list(1)->isVisible());
    EXPECT_TRUE(visible(std::string(kDialog) + "btns_switch"));
    EXPECT_FALSE(visible(std::string(kDialog) + "handelsroute"));
    EXPECT_TRUE(screen->pageButton(0)->isChecked());
    EXPECT_TRUE(screen->switchButton(0)->isChecked());
    ASSERT_EQ(screen->list(0)->itemCount(), 2);
    // Compares each row's flag with its id, so the test holds whatever the sort order is and also
    // proves that the other row is not selected.
    for (std::int32_t i = 0; i < 2; ++i) {
        const ConvoiListItem* item = convoyItem(*screen, i);
        EXPECT_EQ(item->selected, item->id == id(second)) << i;
    }
    EXPECT_EQ(screen->list(0)->currentItemId(), id(second));
    EXPECT_FALSE(client.proxies.trekList().showsCarts());
}

TEST_F(FleetScreen, ARowShowsItsCountsIconConditionAndOrder)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    // The list is sorted by name, so the first convoy's row is looked up by id. With two rows the
    // other one is then 1 - index.
    const std::int32_t index = screen->list(0)->itemAt(0)->id == id(first) ? 0 : 1;
    EXPECT_EQ(label(row(index, "button_convoy.button_set.icon")), "kogge");
    EXPECT_EQ(narrow(view().getVariable(row(index, "schiffe.textfeld.text")).toWide()), "2");
    EXPECT_EQ(label(row(index, "aufgabe.icon")), "anker");
    // The mask at condition 1.0, its full width; other conditions scale it down in proportion.
    EXPECT_EQ(number(row(index, "button_convoy.button_set.bar_red.mask._width")), 93.0);
    EXPECT_EQ(label(row(1 - index, "button_convoy.button_set.icon")), "hansekogge");
}

TEST_F(FleetScreen, TheConditionBarAndTheIconFollowTheRecord)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    struct Case {
        double condition;
        std::int32_t icon;
        double width;
        const char* frame;
    };
    // A convoy without ships (no lead ship type) keeps the frame the row showed before.
    const Case cases[] = {{0.5, 3, 46.5, "holk"}, {1.0, 0, 93.0, "schnigge"}, {0.25, 0xFF, 23.25, "schnigge"},
                          {0.0, 8, 0.0, "karren"},  {0.75, 0xFF, 69.75, "karren"}};
    ConvoiListItem* item = convoyItem(*screen, 0);
    for (const Case& c : cases) {
        item->condition = c.condition;
        item->iconType = c.icon;
        // The record is edited directly, past the proxy, so the test marks it itself before it has
        // the rows filled again.
        item->changed = true;
        screen->list(0)->fillRows();
        EXPECT_DOUBLE_EQ(number(row(0, "button_convoy.button_set.bar_red.mask._width")), c.width) << c.condition;
        EXPECT_EQ(label(row(0, "button_convoy.button_set.icon")), c.frame) << c.icon;
    }
}

TEST_F(FleetScreen, EachListsRecordFillsItsOwnCounters)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    // Three hand-made records, one for each list beside the convoys, with figures that differ
    // within a record, so a value landing in the wrong counter shows.
    auto ships = Core::makeRef<NGFxGUI::ShipsListItem>(client.proxies.townList(), 1, u"Cog");
    ships->iconType = 2;
    ships->orderKind = 3;
    ships->townIndex = 0;
    ships->goods = 160;
    ships->cannons = 4;
    auto trek = Core::makeRef<NGFxGUI::TreckListItem>(client.proxies.townList(), 2, u"Train");
    trek->iconType = NGFxGUI::kCartIcon;
    trek->orderKind = 11;
    trek->townIndex = 1;
    trek->goods = 30;
    trek->carts = 3;
    trek->guards = 12;
    auto carts = Core::makeRef<NGFxGUI::BaseListItem>(client.proxies.townList(), 3, u"3 free carts");
    carts->iconType = NGFxGUI::kCartIcon;
    carts->orderKind = 11;
    carts->townIndex = 0;
    carts->goods = 10;
    // Each case names the list, its clip, the counters with their texts, and the frames of the
    // icon and the order. Order 3 shows as "werft" and order 11 as "stadt".
    const struct {
        std::int32_t list;
        NGFxGUI::GuiListItem* item;
        const char* listPath;
        std::vector<std::pair<const char*, const char*>> texts;
        const char* icon;
        const char* order;
    } cases[] = {
        {1, ships.get(), "schiffliste", {{"kanonen", "4"}, {"waren", "160"}}, "kogge", "werft"},
        {2, trek.get(), "treckliste", {{"karren", "3"}, {"wachen", "12"}, {"waren", "30"}}, "karren", "stadt"},
        {3, carts.get(), "karrenliste", {{"waren", "10"}}, "karren", "stadt"},
    };
    for (const auto& c : cases) {
        NGFxGUI::GuiList* list = screen->list(c.list);
        // The lists are emptied first so that the record lands in row 0, the row read below. They
        // are filled without being switched to, so filling does not depend on the list being
        // visible.
        list->clear();
        list->addItem(c.item);
        list->fillRows();
        const std::string base = std::string(kDialog) + c.listPath + ".list_item_0.button_set.";
        for (const auto& [child, value] : c.texts) {
            EXPECT_EQ(narrow(view().getVariable(base + child + ".textfeld.text").toWide()), value) << c.listPath;
        }
        EXPECT_EQ(label(base + "button_convoy.button_set.icon"), c.icon) << c.listPath;
        EXPECT_EQ(label(base + "aufgabe.icon"), c.order) << c.listPath;
    }
    EXPECT_TRUE(NGFxGUI::guiCast<NGFxGUI::TreckListElement>(screen->list(2)->rowElement(0)) != nullptr);
    // A convoy row also passes as a ships row, while a free-cart row does not.
    EXPECT_TRUE(NGFxGUI::guiCast<NGFxGUI::ShipsListElement>(screen->list(0)->rowElement(0)) != nullptr);
    EXPECT_TRUE(NGFxGUI::guiCast<NGFxGUI::ShipsListElement>(screen->list(3)->rowElement(0)) == nullptr);
}

TEST_F(FleetScreen, AFreeCartRowCountsOneCartOrSeveral)
{
    struct Case {
        std::int32_t carts;
        const char* text;
    };
    const Case cases[] = {{1, "1 free cart"}, {3, "3 free carts"}, {12, "12 free carts"}};
    for (const Case& c : cases) {
        // The arguments are id 77, town index 1, the number of carts and the capacity 100. Only
        // the text depends on the number: goods stays at 100 for twelve carts as for one.
        const Core::RefPtr<NGFxGUI::BaseListItem> item =
            NGFxGUI::makeFreeCartsItem(client.proxies.townList(), 77, 1, c.carts, 100);
        EXPECT_EQ(narrow(item->text), c.text);
        EXPECT_EQ(item->id, 77);
        EXPECT_EQ(item->iconType, NGFxGUI::kCartIcon);
        EXPECT_EQ(item->orderKind, 11);
        EXPECT_EQ(item->townIndex, 1);
        EXPECT_EQ(item->goods, 100);
    }
}

TEST_F(FleetScreen, ARowWithoutATownShowsItsOrderWithAnEmptyTown)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    ConvoiListItem* item = convoyItem(*screen, 0);
    // With -1 for both the current and the target town there is no name to put in, so the text
    // starts with the blank that follows the first placeholder.
    item->townIndex = -1;
    item->targetTownIndex = -1;
    item->orderKind = 0;
    item->days = 2.5f;
    item->changed = true;
    screen->list(0)->fillRows();
    EXPECT_EQ(label(row(0, "aufgabe.icon")), "reise");
    auto* element = NGFxGUI::guiCast<NGFxGUI::BaseListElement>(screen->list(0)->rowElement(0));
    ASSERT_NE(element, nullptr);
    // "%1 (%2 days)" with no town.
    EXPECT_EQ(narrow(element->order()->text()), " (2.5 days)");
}

TEST_F(FleetScreen, HoveringTheCannonIconShowsItsTooltipAndKeepsTheRowHighlighted)
{
    AskedHost host;
    // Registers a local object by pointer; the fixture's destructor takes it out again after the
    // test body has ended.
    NGFxGUI::GuiTooltipp::setHost(&host);
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    auto* element = NGFxGUI::guiCast<NGFxGUI::ConvoyListElement>(screen->list(0)->rowElement(0));
    ASSERT_NE(element, nullptr);
    NGFxGUI::GuiFocusElement* cannon = element->icon("icon_cannon");
    ASSERT_NE(cannon, nullptr);
    cannon->focus();
    dispatch();
    // Comparing the whole vector also proves that the tooltip was asked for exactly once.
    EXPECT_EQ(host.asked, std::vector<std::int32_t>{7});
    EXPECT_STREQ(Client::tooltipFieldTextId(7), "ID_GUI_TTD_CANNON");
    // The focus is on the icon inside the row, yet the row counts as focused too, which keeps it
    // highlighted. It loses the highlight with the icon.
    EXPECT_TRUE(element->isFocused());
    cannon->unfocus();
    dispatch();
    EXPECT_FALSE(element->isFocused());
}

TEST_F(FleetScreen, TheNameButtonSortsUpThenDownAndTheArrowsFollow)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    const std::string sorts = std::string(kDialog) + "konvoiliste.";
    // The list opens sorted by name upwards, kind 0, before any button is pressed.
    EXPECT_EQ(label(sorts + "button_textsort.button_set.arrow"), "up");
    // A button that was not active starts with its upward kind, here 6, and takes the arrow from
    // the former one.
    press(screen->sortButton(0, 2));
    EXPECT_EQ(convoys().sortKind(), 6);
    EXPECT_EQ(label(sorts + "button_goldsort.button_set.arrow"), "up");
    EXPECT_EQ(label(sorts + "button_textsort.button_set.arrow"), "none");
    press(screen->sortButton(0, 0));
    // Coming back to the name button starts upwards again; the direction is not carried over from
    // before.
    EXPECT_EQ(convoys().sortKind(), 0);
    EXPECT_EQ(label(sorts + "button_textsort.button_set.arrow"), "up");
    EXPECT_EQ(label(sorts + "button_goldsort.button_set.arrow"), "none");
    // Pressed while active, the button turns its own order round: 0 becomes 1.
    press(screen->sortButton(0, 0));
    EXPECT_EQ(convoys().sortKind(), 1);
    EXPECT_EQ(label(sorts + "button_textsort.button_set.arrow"), "down");
}

TEST_F(FleetScreen, TheCapacityButtonReordersTheRowsBothWays)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    press(screen->sortButton(0, 1));
    // Upwards by capacity: the second convoy holds 100, the first 300.
    EXPECT_EQ(rowIds(*screen), (std::vector<std::int32_t>{id(second), id(first)}));
    press(screen->sortButton(0, 1));
    EXPECT_EQ(rowIds(*screen), (std::vector<std::int32_t>{id(first), id(second)}));
    EXPECT_EQ(label(std::string(kDialog) + "konvoiliste.button_barrelsort.button_set.arrow"), "down");
}

TEST_F(FleetScreen, TheActivePageOrListButtonDoesNothingWhenPressedAgain)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    ConvoiListItem* item = convoyItem(*screen, 0);
    // The proxy's figure for this convoy is 1.0, so an odd value in the record works as a marker
    // that survives only if nothing refills the list.
    item->condition = 0.3; // a refill would write the proxy's figure back
    press(screen->pageButton(0));
    press(screen->switchButton(0));
    EXPECT_EQ(convoyItem(*screen, 0)->condition, 0.3);
    EXPECT_EQ(screen->page(), 0);
    // The counterpart: a button that is not active does switch, and its list replaces the former
    // one.
    press(screen->switchButton(1));
    EXPECT_EQ(screen->fleetList(), 1);
    EXPECT_FALSE(screen->list(0)->isVisible());
    EXPECT_TRUE(screen->list(1)->isVisible());
    EXPECT_FALSE(screen->switchButton(0)->isChecked());
}

TEST_F(FleetScreen, TheShipListShowsTheSelectedConvoysShips)
{
    // The first convoy is chosen because it has two ships, which the count below relies on.
    observation().observeConvoy(first);
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    press(screen->switchButton(1));
    ASSERT_EQ(screen->list(1)->itemCount(), 2);
    const auto* ship = static_cast<NGFxGUI::ShipsListItem*>(screen->list(1)->itemAt(0)->cast(NGFxGUI::ShipsListItem::kTypeId));
    ASSERT_NE(ship, nullptr);
    // The ship type the world plan gave this convoy, taken over as the icon.
    EXPECT_EQ(ship->iconType, 2);
    EXPECT_EQ(ship->orderKind, 3);
    EXPECT_EQ(narrow(ship->text), "Cog");
}

TEST_F(FleetScreen, ARightReleaseOrEitherCloseKeyClosesTheWindow)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    // Button 1 must leave the window open; only the release of button 2 closes it.
    screen->onMouseUp(1, 10.0, 10.0);
    EXPECT_TRUE(convoys().isFleetListOpen());
    screen->onMouseUp(2, 10.0, 10.0);
    EXPECT_FALSE(convoys().isFleetListOpen());
    // Carries the close out, so that the open() in the loop builds a new window. The old screen
    // pointer must not be used after this.
    state().processWindowRequests();
    // Both values are control ids, not key codes; the controls test further down looks them up as
    // such.
    for (const std::int32_t key : {GuiConvoiList::kCloseKey, GuiConvoiList::kFleetListKey}) {
        screen = open();
        ASSERT_NE(screen, nullptr);
        screen->onKeyPress(key);
        // The key only starts the exit button, so the test plays the movie's part and reports the
        // action for that button through Callback. The window closes once the message is
        // dispatched.
        const movie::Value code(4.0); // the button's release frame reports the action
        m_movie->Callback((std::string(kDialog) + "bg.button_exit").c_str(), &code, 1);
        dispatch();
        EXPECT_FALSE(convoys().isFleetListOpen()) << std::hex << key;
        state().processWindowRequests();
    }
}

TEST_F(FleetScreen, TheConditionBarIsRedrawnOnlyForAChangeAboveTheStep)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    struct Case {
        double shown;
        double after;
    };
    // The convoys stand at 1.0; a redrawn bar shows the convoy's condition.
    const Case cases[] = {{0.98, 0.98}, {0.97, 1.0}, {0.5, 1.0}, {1.0, 1.0}};
    for (const Case& c : cases) {
        ConvoiListItem* item = convoyItem(*screen, 0);
        // Stands for the figure the row last drew; updateAnimations compares it with the proxy's
        // and writes it only when it redraws.
        item->condition = c.shown;
        screen->updateAnimations();
        EXPECT_DOUBLE_EQ(item->condition, c.after) << c.shown;
        // The width is looked at only when a redraw is expected, because the other cases change
        // the record without touching the bar.
        if (c.after != c.shown) {
            EXPECT_DOUBLE_EQ(number(row(0, "button_convoy.button_set.bar_red.mask._width")), 93.0) << c.shown;
        }
    }
}

TEST_F(FleetScreen, OnlyAConvoyChangeRewritesAConvoyRowAndTheCartTrainListKeepsItsRequests)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    press(screen->switchButton(2));
    // The flag is the witness for the rest of the test: rewriting a convoy row turns it off, so it
    // shows which signal caused such a rewrite.
    EXPECT_TRUE(client.proxies.trekList().showsCarts());
    // A cart train's change leaves the convoy rows and the cart trains' requests alone.
    guiSignals.send(Client::GuiSignalId::FleetRow, Client::FleetListSignal::kTreks, 40, 0);
    dispatch();
    EXPECT_TRUE(client.proxies.trekList().showsCarts());
    // Now a convoy's row is meant, so the row is written again and the requests go back to the
    // convoys, although the cart train list is the one shown.
    guiSignals.send(Client::GuiSignalId::FleetRow, Client::FleetListSignal::kConvoys, id(first), 0);
    dispatch();
    EXPECT_FALSE(client.proxies.trekList().showsCarts());
}

TEST_F(FleetScreen, APlayerWithoutTradeRoutesOrTheExpeditionRightSeesTheEmptyTexts)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    // Page 1 holds the trade routes. Without an entry its panel stays hidden and the shared
    // "empty" clip takes its place with a text for this page.
    press(screen->pageButton(1));
    EXPECT_EQ(screen->page(), 1);
    EXPECT_FALSE(visible(std::string(kDialog) + "handelsroute"));
    EXPECT_TRUE(visible(std::string(kDialog) + "empty"));
    EXPECT_FALSE(visible(std::string(kDialog) + "btns_switch"));
    EXPECT_EQ(narrow(screen->emptyText()->text()), "None of your convoys or cart trains runs a trade route.");
    // The expedition page uses the same clip, so its text has to be replaced and not just shown.
    press(screen->pageButton(2));
    EXPECT_FALSE(visible(std::string(kDialog) + "expedition"));
    EXPECT_EQ(narrow(screen->emptyText()->text()), "Your guild has not granted you the right to send expeditions.");
    press(screen->pageButton(0));
    // Back on the first page the clip must go away again, or it would lie over the list.
    EXPECT_FALSE(visible(std::string(kDialog) + "empty"));
    EXPECT_TRUE(screen->list(0)->isVisible());
}

TEST_F(FleetScreen, ARouteWithALossShowsItInRedAndADashWithoutAMaximumLoadTown)
{
    auto logic = Core::makeRef<Database::AutoTradeLogic>();
    logic->setName(u"Baltic");
    logic->addStop(home);
    // The sums as the server books them.
    logic->addToValue(Database::AutoTradeLogic::Value::A, 500); // bought
    logic->addToValue(Database::AutoTradeLogic::Value::B, 200); // sold
    logic->addToValue(Database::AutoTradeLogic::Value::E, 30);  // repairs
    logic->addToValue(Database::AutoTradeLogic::Value::F, 20);  // wages
    // Closes the round, whose balance is then shown as 200 - 500 - 30 - 20 = -350 gold.
    logic->finishRound(512);
    // The convoy gets both the route and the matching order state before the window opens, so the
    // page finds it as its single entry.
    second->setAutoTradeLogic(logic.get());
    second->setState(Client::UiProxyConvoy::kOrderTradeRoute);
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    press(screen->pageButton(1));
    EXPECT_TRUE(visible(std::string(kDialog) + "handelsroute"));
    ASSERT_EQ(screen->routeList()->itemCount(), 1);
    EXPECT_EQ(screen->summary()->entryId(), id(second));
    // Reads the colour from the movie itself, so it checks what is drawn and not only what the
    // screen's field holds.
    const auto colour = [&](const char* path) {
        return number(std::string(kDialog) + path + ".textfeld.textColor");
    };
    const auto text = [&](const char* path) { return narrow(screen->field(path)->text()); };
    EXPECT_EQ(text("handelsroute.details.text_menge_fahrt"), "-350 gold");
    EXPECT_EQ(text("handelsroute.details.text_menge_rep"), "30 gold");
    EXPECT_EQ(text("handelsroute.details.text_menge_lohn"), "20 gold");
    // The negative balance has the loss colour, while the positive sales figure below keeps 0.
    EXPECT_EQ(colour("handelsroute.details.text_menge_fahrt"), static_cast<double>(0xD50023));
    EXPECT_EQ(text("handelsroute.details.text_menge_verkauf"), "200 gold");
    EXPECT_EQ(colour("handelsroute.details.text_menge_verkauf"), 0.0);
    // Compared as wide text, because narrow() would cut the dash to a control character.
    EXPECT_EQ(screen->field("handelsroute.details.text_menge_hoch")->text(), u"\u2013");
    // The summary button selects its convoy.
    EXPECT_NE(convoys().selectedConvoyId(), id(second));
    press(screen->summary());
    EXPECT_EQ(convoys().selectedConvoyId(), id(second));
}

TEST_F(FleetScreen, AnExpeditionAtALossSaysSoAndTheSelectedExpeditionStaysWhenTheListKeepsItsLength)
{
    // Adds a finished expedition to the world: three wares go out, the trade is recorded with a
    // balance, and the percentages 80 and 90 are the ones the page shows for export and import.
    const auto expedition = [&](Database::Convoy* convoy, std::uint32_t result) {
        auto made = Core::makeRef<Database::EventWorldExpedition>();
        made->start(trader, convoy, Database::SeaMapCell{1, 1}, {3, 4, 20}, 256, 2560, 2, 80);
        made->recordTrade({5, 20, 20}, {100, 50, 0, 60, 0, 0}, {1000, 500, 0, 1200, 0, 0}, 90, result);
        world->worldEvents().push_back(made.get());
    };
    expedition(first, 500);
    // The balance is passed unsigned, so the loss of 250 travels as its wrapped value and has to
    // be read back as signed to be shown as a loss.
    expedition(second, static_cast<std::uint32_t>(-250));
    world->setWorldTime(4096);
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    press(screen->pageButton(2));
    // The same player who sees the empty text without expeditions sees the page here, since there
    // are entries to show.
    EXPECT_TRUE(visible(std::string(kDialog) + "expedition"));
    ASSERT_EQ(screen->expeditionList()->itemCount(), 2);
    EXPECT_EQ(screen->expeditionList()->currentId(), id(first));
    const auto text = [&](const char* path) { return narrow(screen->field(path)->text()); };
    EXPECT_NE(text("expedition.bilanz.text_info").find("earned"), std::string::npos);
    // The first exported ware of the first expedition is 3, and the tooltip id repeats it.
    EXPECT_EQ(screen->ware(0, 0)->icon()->getTooltipId(), 3);
    EXPECT_EQ(label(std::string(kDialog) + "expedition.ware_export_2.icon.button_set.icon"), "wolle");
    // Only three wares were sent (3, 4 and 20), so the fourth place shows the empty frame.
    EXPECT_EQ(label(std::string(kDialog) + "expedition.ware_export_3.icon.button_set.icon"), "leer");
    EXPECT_EQ(narrow(screen->ware(0, 0)->amount()->text()), "100");
    EXPECT_EQ(text("expedition.text_prozent_export"), "80 %");
    EXPECT_EQ(text("expedition.text_prozent_import"), "90 %");

    // Choosing the second entry only queues the change; the balance text follows after the
    // dispatch.
    screen->expeditionList()->select(1);
    dispatch();
    EXPECT_EQ(screen->expeditionList()->currentId(), id(second));
    EXPECT_NE(text("expedition.bilanz.text_info").find("lost"), std::string::npos) << text("expedition.bilanz.text_info");
    // The page drawn again with the same entries keeps the chosen one.
    press(screen->pageButton(0));
    press(screen->pageButton(2));
    EXPECT_EQ(screen->expeditionList()->currentId(), id(second));
}

TEST_F(FleetScreen, TheSummaryButtonWithoutAnEntryShowsAnEmptyRecord)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    NGFxGUI::GuiTradeRouteButton* summary = screen->summary();
    summary->show(id(first), true);
    // The first figure of a convoy's summary is its number of ships.
    EXPECT_EQ(narrow(summary->text(0)->text()), "2");
    // The order names the town the convoy lies in, from the town list its screen handed over.
    summary->show(id(second), true);
    std::string awayKey;
    // Index 1 is the away town, where the second convoy lies. The key is checked for being empty
    // before it is used, so the comparison below cannot pass on two empty texts.
    client.proxies.townList().townNameKey(1, awayKey);
    ASSERT_FALSE(awayKey.empty());
    EXPECT_EQ(summary->order()->text(), Core::fromTextId(awayKey.c_str()).view());
    EXPECT_FALSE(summary->order()->text().empty());
    // Drops the record shown before: all four figures fall back to 0 and the former convoy's name
    // must not remain.
    summary->show(NGFxGUI::GuiTradeRouteButton::kNoEntry, true);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(narrow(summary->text(i)->text()), "0") << i;
    }
    // True for an empty text as well as for one of blanks alone, so either counts as no name.
    EXPECT_EQ(narrow(summary->textChild()->text()).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(summary->entryId(), NGFxGUI::GuiTradeRouteButton::kNoEntry);
}

// The same screen with the player's two cart trains: one standing in the home town, one on its way
// to the other town, and free carts waiting in both towns.
class CartScreen : public FleetScreen {
protected:
    CartScreen()
    {
        // The capacity of one cart, which the rows of the free-cart list show as their goods.
        rules->tradeSystem.cart.capacity = 120;
        // The names run against the order of creation: the train made second is Alpha, so a list
        // sorted by name has the travelling train in row 0 and the standing one in row 1.
        trader->playerData->setCustomName(1, u"Beta");
        trader->playerData->setCustomName(2, u"Alpha");
        // The figures are chosen so that the sorts differ: by capacity the travelling train comes
        // first (100 before 300), by load the standing one (50 before 80).
        standing = &addTrek(home, 1, 4, 300, 50);
        travelling = &addTrek(nullptr, 2, 2, 100, 80);
        // The train is in no town; the other town set here comes out as the target of its row.
        travelling->setRecordX(away);
        for (Database::Town* town : {home, away}) {
            client.translation.getId(*town);
        }
    }
    // Runs before the base destructor, while the trader and the towns the trains were set up with
    // still exist.
    ~CartScreen() override
    {
        for (const auto& trek : treks) {
            trek->dissolve();
        }
    }

    // Builds a train with one ware as load and twice as many guards as carts, so 4 carts come with
    // 8 guards. The reference stays valid when the vector grows, because the vector holds counted
    // pointers and not the trains themselves.
    Database::Trek& addTrek(Database::Town* town, std::int16_t name, std::uint16_t carts, std::uint32_t capacity,
                            std::uint32_t load)
    {
        auto cargo = Core::makeRef<Database::GoodsContainer>();
        cargo->setCapacity(capacity);
        cargo->addGoods(0, load);
        auto trek = Core::makeRef<Database::Trek>();
        trek->initialize(trader, 0, town, cargo.get(), name);
        trek->setCounts(carts, static_cast<std::uint16_t>(carts * 2), 0);
        client.translation.getId(*trek);
        treks.push_back(trek);
        return *trek;
    }
    // Looks the item up afresh by id, so a test does not hold on to an item across a refill or
    // depend on its row.
    NGFxGUI::TreckListItem* trekItem(GuiConvoiList& screen, std::int32_t id) const
    {
        NGFxGUI::GuiListItem* item = screen.list(2)->findItemById(id);
        return item != nullptr ? static_cast<NGFxGUI::TreckListItem*>(item->cast(NGFxGUI::TreckListItem::kTypeId))
                               : nullptr;
    }
    // Like rowIds(), but for whichever list is asked for.
    std::vector<std::int32_t> ids(GuiConvoiList& screen, std::int32_t list) const
    {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < screen.list(list)->itemCount(); ++i) {
            out.push_back(screen.list(list)->itemAt(i)->id);
        }
        return out;
    }
    // Focuses the row and then presses it, as a click does, and delivers the messages. The ASSERT
    // inside leaves only this helper, so the test goes on after such a failure.
    void choose(GuiConvoiList& screen, std::int32_t list, std::int32_t row) const
    {
        NGFxGUI::GuiListElement* element = screen.list(list)->rowElement(row);
        ASSERT_NE(element, nullptr);
        element->focus();
        element->press(true);
        dispatch();
    }

    std::vector<Core::RefPtr<Database::Trek>> treks;
    Database::Trek* standing = nullptr;
    Database::Trek* travelling = nullptr;
};

TEST_F(CartScreen, TheCartTrainListShowsEachTrainsRowAndChoosingOneSelectsIt)
{
    // Selected before opening, so the list has to mark the row by itself when it is shown.
    observation().observeTrek(travelling);
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    press(screen->switchButton(2));
    EXPECT_TRUE(client.proxies.trekList().showsCarts());
    EXPECT_TRUE(screen->list(2)->isVisible());
    // Sorted by name: Alpha travels, Beta stands in the home town.
    ASSERT_EQ(ids(*screen, 2), (std::vector<std::int32_t>{id(travelling), id(standing)}));
    const NGFxGUI::TreckListItem* beta = trekItem(*screen, id(standing));
    EXPECT_EQ(narrow(beta->text), "Beta");
    EXPECT_EQ(beta->iconType, NGFxGUI::kCartIcon);
    EXPECT_EQ(beta->orderKind, 11);
    EXPECT_EQ(beta->townIndex, 0);
    EXPECT_EQ(beta->carts, 4);
    // Twice the four carts, as addTrek sets it.
    EXPECT_EQ(beta->guards, 8);
    EXPECT_EQ(beta->goods, 50);
    const NGFxGUI::TreckListItem* alpha = trekItem(*screen, id(travelling));
    // On its way the train has order 10, no current town and a target; standing in a town it has
    // order 11 and a town index. The frames "weg" and "stadt" below show the same difference.
    EXPECT_EQ(alpha->orderKind, 10);
    EXPECT_EQ(alpha->townIndex, -1);
    EXPECT_EQ(alpha->targetTownIndex, 1);
    const std::string rows = std::string(kDialog) + "treckliste.list_item_";
    EXPECT_EQ(label(rows + "1.button_set.button_convoy.button_set.icon"), "karren");
    EXPECT_EQ(label(rows + "1.button_set.aufgabe.icon"), "stadt");
    EXPECT_EQ(label(rows + "0.button_set.aufgabe.icon"), "weg");
    // The selected cart train's row was selected when the list was shown.
    EXPECT_TRUE(alpha->selected);
    EXPECT_FALSE(beta->selected);

    // Row 1 is Beta, the standing train.
    choose(*screen, 2, 1);
    EXPECT_EQ(observation().trek(), standing);
    // The client's selection cleared: the rows lose their pressed state.
    observation().observeTrek(nullptr);
    // Clearing the observation alone does not tell the screen; the signal does, and the rows drop
    // their selection when it is dispatched.
    guiSignals.send(Client::GuiSignalId::Selection, 0, -1, 0);
    dispatch();
    EXPECT_FALSE(trekItem(*screen, id(standing))->selected);
}

TEST_F(CartScreen, TheDepotOpensTheListOnTheCartTrainsAndOnlyThatOpening)
{
    observation().observeTrek(standing);
    client.proxies.trekList().openDepotPage();
    // shown() and not open(), because the depot has already asked for the window, and a request
    // through the convoy proxy would be another way of opening it.
    GuiConvoiList* screen = shown();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->page(), 0);
    EXPECT_EQ(screen->fleetList(), 2);
    EXPECT_TRUE(screen->list(2)->isVisible());
    EXPECT_FALSE(screen->list(0)->isVisible());
    EXPECT_TRUE(screen->switchButton(2)->isChecked());
    EXPECT_FALSE(screen->switchButton(0)->isChecked());
    EXPECT_TRUE(client.proxies.trekList().showsCarts());
    EXPECT_EQ(ids(*screen, 2), (std::vector<std::int32_t>{id(travelling), id(standing)}));
    EXPECT_TRUE(trekItem(*screen, id(standing))->selected);

    // The depot again while the list shows the convoys: the window opens afresh on the cart trains.
    press(screen->switchButton(0));
    ASSERT_EQ(screen->fleetList(), 0);
    client.proxies.trekList().openDepotPage();
    screen = shown();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->fleetList(), 2);
    EXPECT_EQ(ids(*screen, 2), (std::vector<std::int32_t>{id(travelling), id(standing)}));

    // The window has to be closed and the request carried out before it is opened again, to show
    // that the depot's choice was used up by its own opening.
    convoys().showFleetList(false);
    state().processWindowRequests();
    screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->fleetList(), 0) << "opened another way, the list starts on the convoys";
}

TEST_F(CartScreen, TheCartTrainSortButtonsSortTheTrainsAndDrawTheirArrows)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    press(screen->switchButton(2));
    const std::string sorts = std::string(kDialog) + "treckliste.";
    struct Case {
        std::int32_t key;
        std::uint32_t sortType;
        std::vector<Database::Trek*> order;
        const char* button;
        const char* arrow;
    };
    // The name button starts on the proxy's own sort, so only its second press changes the rows.
    const Case cases[] = {
        {0, 0, {travelling, standing}, "button_textsort", "up"},
        {0, 1, {standing, travelling}, "button_textsort", "down"},
        {1, 2, {travelling, standing}, "button_barrelsort", "up"},
        {1, 3, {standing, travelling}, "button_barrelsort", "down"},
        {2, 6, {standing, travelling}, "button_goldsort", "up"},
    };
    std::string previous;
    for (const Case& c : cases) {
        // The sort buttons have their own numbering: group 1 belongs to the cart trains, whose
        // list is number 2.
        press(screen->sortButton(1, c.key));
        EXPECT_EQ(client.proxies.trekList().sortType(), c.sortType);
        std::vector<std::int32_t> expected;
        for (Database::Trek* trek : c.order) {
            expected.push_back(id(trek));
        }
        EXPECT_EQ(ids(*screen, 2), expected) << c.sortType;
        EXPECT_EQ(label(sorts + c.button + ".button_set.arrow"), c.arrow) << c.sortType;
        // The arrow of the former button is checked only when the button changed, since a second
        // press on the same one keeps its arrow and just turns it.
        if (!previous.empty() && previous != c.button) {
            EXPECT_EQ(label(sorts + previous + ".button_set.arrow"), "none") << c.sortType;
        }
        previous = c.button;
    }
    EXPECT_EQ(convoys().sortKind(), 0) << "the convoys keep their own sort";
}

TEST_F(CartScreen, OnlyATravellingCartTrainsDaysRunEachFrame)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    press(screen->switchButton(2));
    for (Database::Trek* trek : {standing, travelling}) {
        // A figure neither train has by itself, so any rewrite of the days shows.
        trekItem(*screen, id(trek))->days = 99.0f;
    }
    screen->updateAnimations();
    EXPECT_EQ(trekItem(*screen, id(standing))->days, 99.0f) << "a cart train in a town keeps its days";
    // Compared with the proxy's own answer, because the travelling time comes from there and not
    // from the row.
    EXPECT_EQ(trekItem(*screen, id(travelling))->days, client.proxies.trekList().trekPathDays(id(travelling)));
}

TEST_F(CartScreen, ACartTrainsChangeRefreshesItsRowAndKeepsTheCartTrainRequests)
{
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    press(screen->switchButton(2));
    // Selects the standing train, so that the refresh below has a flag to keep.
    choose(*screen, 2, 1);
    ASSERT_TRUE(trekItem(*screen, id(standing))->selected);
    // More guards leave the row in its place: the proxy sends the row's change (16 with 1 and
    // its id), and the row shows them.
    standing->setGuardCount(20);
    client.proxies.trekList().onTrekChanged(standing);
    dispatch();
    EXPECT_EQ(trekItem(*screen, id(standing))->guards, 20);
    EXPECT_TRUE(trekItem(*screen, id(standing))->selected) << "the row keeps its flags";
    // The standing train is in row 1; the text is read from the movie to show that the row was
    // drawn and not only its item updated.
    const std::string guards = std::string(kDialog) + "treckliste.list_item_1.button_set.wachen.textfeld.text";
    EXPECT_EQ(narrow(view().getVariable(guards).toWide()), "20");
    EXPECT_TRUE(client.proxies.trekList().showsCarts());
    // A renamed selected cart train (34) has its row written again.
    trader->playerData->setCustomName(1, u"Delta");
    // The signal writes the row from what the proxy holds, and that is still the old name. Only
    // the change reported afterwards makes the proxy fetch the new one.
    guiSignals.send(Client::GuiSignalId::ConvoyName, 0, -1, 0);
    dispatch();
    EXPECT_EQ(narrow(trekItem(*screen, id(standing))->text), "Beta") << "the proxy's row is not yet refilled";
    client.proxies.trekList().onTrekChanged(standing);
    dispatch();
    // Delta still sorts after Alpha, so the train stays in row 1.
    EXPECT_EQ(narrow(screen->list(2)->itemAt(1)->text), "Delta");
}

TEST_F(CartScreen, TheFreeCartListShowsATownOnceWithItsCartsAndChoosingOneSelectsTheTown)
{
    // The count comes first, then the town's index: one cart at home and three in the other town.
    trader->playerData->setCartCount(1, home->index);
    trader->playerData->setCartCount(3, away->index);
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    press(screen->switchButton(3));
    EXPECT_TRUE(client.proxies.trekList().showsCarts());
    // In this list the rows' ids are those of towns, not of trains.
    ASSERT_EQ(ids(*screen, 3), (std::vector<std::int32_t>{id(home), id(away)}));
    const struct {
        std::int32_t row;
        const char* text;
        std::int32_t townIndex;
    } cases[] = {{0, "1 free cart", 0}, {1, "3 free carts", 1}};
    for (const auto& c : cases) {
        const auto* item = static_cast<const NGFxGUI::BaseListItem*>(
            screen->list(3)->itemAt(c.row)->cast(NGFxGUI::BaseListItem::kTypeId));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(narrow(item->text), c.text);
        EXPECT_EQ(item->townIndex, c.townIndex);
        // Goods is the capacity of a single cart, so the town with three carts shows 120 and not
        // 360.
        EXPECT_EQ(item->goods, 120) << "one cart's capacity";
        const std::string base = std::string(kDialog) + "karrenliste.list_item_" + std::to_string(c.row) + ".button_set.";
        EXPECT_EQ(narrow(view().getVariable(base + "waren.textfeld.text").toWide()), "120");
    }
    choose(*screen, 3, 1);
    // Choosing a row selects its town on the map, which is also where the list takes its current
    // row from when it is shown again.
    EXPECT_EQ(observation().mapTown(), away);
    EXPECT_EQ(client.proxies.trekList().selectedCartTownId(), id(away));
    // Shown again, the list keeps the town that is chosen on the map.
    press(screen->switchButton(0));
    press(screen->switchButton(3));
    EXPECT_EQ(screen->list(3)->currentItemId(), id(away));
}

TEST_F(CartScreen, ACartTrainOnATradeRouteIsAnEntryOfTheRoutePageAndItsSummarySelectsIt)
{
    auto logic = Core::makeRef<Database::AutoTradeLogic>();
    logic->setName(u"Overland");
    logic->addStop(home);
    logic->addStop(away);
    logic->addToValue(Database::AutoTradeLogic::Value::A, 100); // bought
    logic->addToValue(Database::AutoTradeLogic::Value::B, 400); // sold
    logic->finishRound(512);
    // The route alone is not all that is set: the flag marks it as running, and the page then
    // lists the train as it does a convoy on a route.
    standing->setAutoTradeLogic(logic.get());
    standing->setFlag(Database::Trek::kFlagRouteActive, true);
    GuiConvoiList* screen = open();
    ASSERT_NE(screen, nullptr);
    press(screen->pageButton(1));
    EXPECT_TRUE(visible(std::string(kDialog) + "handelsroute"));
    ASSERT_EQ(screen->routeList()->itemCount(), 1);
    NGFxGUI::GuiTradeRouteButton* summary = screen->summary();
    EXPECT_EQ(summary->entryId(), id(standing));
    // The id alone does not tell trains from convoys, so the button keeps which of the two it
    // shows.
    EXPECT_FALSE(summary->isConvoy());
    EXPECT_EQ(narrow(summary->textChild()->text()), "Beta");
    // Carts, guards and load fill places that a convoy uses for its own figures; a train has no
    // cannons, so the last stays 0.
    const char* expected[] = {"4", "8", "50", "0"}; // carts, guards, load, cannons
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(narrow(summary->text(i)->text()), expected[i]) << i;
    }
    EXPECT_EQ(label(std::string(kDialog) + "handelsroute.button_konvoi.button_set.button_convoy.button_set.icon"),
              "karren");
    // A train has no condition to show, so the bar is hidden rather than drawn empty.
    EXPECT_FALSE(visible(std::string(kDialog) + "handelsroute.button_konvoi.button_set.button_convoy.button_set.bar_red"));
    const auto text = [&](const char* path) { return narrow(screen->field(path)->text()); };
    EXPECT_EQ(text("handelsroute.text_stadt"), "2");
    // The load and the capacity of the train, joined by a dash and therefore compared as wide
    // text.
    EXPECT_EQ(screen->field("handelsroute.text_fass")->text(), u"50 \u2013 300");
    // 400 sold less 100 bought.
    EXPECT_EQ(text("handelsroute.details.text_menge_gewinn"), "300 gold");

    EXPECT_EQ(observation().trek(), nullptr);
    // The press selects the train itself, which was not selected before.
    press(summary);
    EXPECT_EQ(observation().trek(), standing);
}

// The bundled movie: every path the screen binds exists, and without one of them the screen is
// not usable.
std::string bundledMovie() { return ScreenTest::bundledMovie("GuiConvoiList.swf"); }

// Sets the screen up over the given movie text and tells whether it is usable, so a test can pass
// in the bundled text or an altered one.
bool initOver(const std::string& text, Client::UiProxySet* owner)
{
    return ScreenTest::initOver<GuiConvoiList>(text, "_level0.konvoiliste", owner);
}

TEST(ConvoiListMovie, TheScreenBindsTheBundledMovieAndFailsWithoutARequiredClip)
{
    const std::string movie = bundledMovie();
    ASSERT_FALSE(movie.empty());
    Client::UiProxySet proxies;
    // The untouched movie has to work first; otherwise a failure with a clip missing would say
    // nothing about that clip.
    EXPECT_TRUE(initOver(movie, &proxies));
    // The names are a sample from each part of the screen, from the exit button to the panels.
    // Each is tried on its own, and the screen must then refuse to start.
    ScreenTest::expectEachClipRequired(
        movie,
        {
            "name=\"button_exit\"", "name=\"btn_switch_cart\"", "name=\"button_goldsort\"", "name=\"karrenliste\"",
            "name=\"button_konvoi\"", "name=\"routenliste\"", "name=\"text_menge_hoch\"", "name=\"ware_kauf_3\"",
            "name=\"button_info\"", "name=\"empty\""
        },
        [&](const std::string& broken) { return initOver(broken, &proxies); }, true);
}

TEST(ConvoiListMovie, TheButtonsLieOnTheStageAndOnScreenAndThoseOfOnePanelApart)
{
    // Each group pairs a path prefix with the buttons below it, and the buttons of one group must
    // not overlap. Panels that take each other's place on the stage therefore stand in groups of
    // their own.
    ScreenTest::expectMovieLayout(
        {"GuiConvoiList.swf", "_level0.konvoiliste", &ScreenTest::screenOf<GuiConvoiList>,
         {
             {"dialog.",
              {"bg.button_exit", "bg.buttons_oben.button_0", "bg.buttons_oben.button_1", "bg.buttons_oben.button_2"},
              // Every text field of the pages.
              {"bg.headline", "empty.text_info", "handelsroute.result.text_menge_schlacht",
               "expedition.bilanz.text_info", "konvoiliste.list_item_7.button_set.waren"}},
             {"dialog.btns_switch.", {"btn_switch_convoy", "btn_switch_ship", "btn_switch_treck", "btn_switch_cart"}},
             {"dialog.konvoiliste.", {"button_textsort", "button_barrelsort", "button_goldsort", "list_item_0",
                                      "list_item_7"}},
             {"dialog.treckliste.", {"button_textsort", "button_barrelsort", "button_goldsort"}},
             {"dialog.handelsroute.", {"routenliste.control_scrollleft", "routenliste.control_listitem",
                                       "routenliste.control_scrollright", "button_konvoi"}},
             {"dialog.expedition.", {"konvoiliste.control_scrollleft", "konvoiliste.control_scrollright",
                                     "handel.button_info", "handel.ware_kauf_3"}},
         }});
}

TEST(ConvoiListControls, BothKeysThatCloseTheFleetListAreBoundByTheControlsFile)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/controldefaults.xml");
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Client::ControlConfig controls;
    ASSERT_TRUE(controls.applyXml(text.c_str()));
    for (const std::int32_t id : {GuiConvoiList::kCloseKey, GuiConvoiList::kFleetListKey}) {
        const auto& list = controls.controls();
        const auto found = std::find_if(list.begin(), list.end(), [id](const Client::ControlBinding& control) {
            // The control ids are unsigned, the screen's constants signed, so the cast keeps the
            // comparison within one type.
            return control.id == static_cast<std::uint32_t>(id);
        });
        // Has to end the test on failure, because the next line reads through the iterator.
        ASSERT_NE(found, list.end()) << std::hex << id;
        EXPECT_NE(found->key1, Client::ControlBinding::kNoKey) << std::hex << id;
    }
}

TEST(ConvoiListTexts, TheFleetListsTextIdsStandInBothLocaleTables)
{
    // The ids are written out as they stand in the tables, so an entry that is renamed or dropped
    // in either table fails here and not as a blank caption on the screen.
    const char* ids[] = {
        "ID_GUI_KONVOIS", "ID_GUI_KONVOIS_TRADE_ROUTE", "ID_GUI_KONVOIS_EXPEDITION", "ID_GUI_KONVOIS_TITLE",
        "ID_GUI_TTB_SORT_CONVOYLIST_NAME", "ID_GUI_TTB_SORT_CONVOYLIST_BARREL", "ID_GUI_TTB_SORT_CONVOYLIST_GOLD",
        "ID_GUI_TTD_BARRELS_SHIP", "ID_GUI_TTD_CANNON", "ID_GUI_TTD_SHIP_IN_KONVOI", "ID_GUI_TTD_CREW",
        "ID_GUI_TTD_TREK_CARTS", "ID_GUI_TTD_TRECK_SOLDIER", "ID_GUI_CART_FREE", "ID_GUI_CARTS_FREE",
        "ID_GUI_INFO_EXPEDITION_GOODSALE", "ID_GUI_DETAILS_OF_LAST_RUN", "ID_GUI_TRADEROUTE_TITLE_BUY",
        "ID_GUI_TRADEROUTE_TITLE_SELL", "ID_GUI_TRADEROUTE_TITLE_MARGIN", "ID_GUI_TRADEROUTE_TITLE_FROM_STOCK",
        "ID_GUI_TRADEROUTE_TITLE_IN_STOCK", "ID_GUI_TRADEROUTE_TITLE_BALANCE", "ID_GUI_TRADEROUTE_TITLE_WAGES",
        "ID_GUI_TRADEROUTE_TITLE_REPAIRS", "ID_GUI_TRADEROUTE_TITLE_LAST_MARGI", "ID_GUI_TRADEROUTE_TITLE_LOADED",
        "ID_GUI_TRADEROUTE_TITLE_UNLOADED", "ID_GUI_TRADEROUTE_TITLE_AVERAGE_LOAD", "ID_GUI_TRADEROUTE_TITLE_MAX_LOAD",
        "ID_GUI_TRADEROUTE_TITLE_MARGIN_PER_DAY", "ID_GUI_TRADEROUTE_TITLE_ACTIVE",
        "ID_GUI_TRADEROUTE_TITLE_SEABATTLES", "ID_GUI_TRADEROUTE_TITLE_NO_TRADEROUTES", "ID_GUI_TRADEROUTE_SUMMARY",
        "ID_GUI_TRADEROUTE_FMT_MAX_LOAD", "ID_GUI_EXPEDITION_TITLE_SENT_ON", "ID_GUI_EXPEDITION_TITLE_ETA",
        "ID_GUI_EXPEDITION_TITLE_TARGET", "ID_GUI_EXPEDITION_TITLE_WARES_ON_LEAVE", "ID_GUI_EXPEDITION_TITLE_LOAD",
        "ID_GUI_EXPEDITION_TITLE_WARES_ON_RETURN", "ID_GUI_EXPEDITION_TITLE_TRADE",
        "ID_GUI_EXPEDITION_TITLE_TRADE_SELL", "ID_GUI_EXPEDITION_TITLE_TRADE_BUY", "ID_GUI_EXPEDITION_TITLE_RESULT",
        "ID_GUI_EXPEDITION_TITLE_NO_EXPEDITIONS", "ID_GUI_EXPEDITION_TITLE_NO_RANK", "ID_GUI_EXPEDITION_FMT_TA",
        "ID_GUI_EXPEDITION_FMT_ETA", "ID_GUI_EXPEDITION_FMT_TRADE", "ID_GUI_EXPEDITION_TEXT_RESULT_NEGATIVE",
        "ID_GUI_EXPEDITION_TEXT_RESULT_POSITIVE", "ID_GUI_TRADE_IN_TOWN", "ID_GUI_NUM_THOUSAND", "ID_GUI_NUM_SIMPLE",
        "ID_GUI_NUM_PLAYER_GOLD", "ID_GUI_NUM_PERCENTAGE", "ID_GUI_MIN_MAX", "ID_DASH", "ID_GUI_PORT_NONE",
        "ID_GUI_ORDER_ON_ROUTE_NUM", "ID_GUI_ORDER_ON_ROUTE", "ID_GUI_ORDER_ANCHORED_NUM", "ID_GUI_ORDER_BATTLE",
        "ID_GUI_ORDER_OUTGOING", "ID_GUI_ORDER_EMERGENCY", "ID_GUI_KONVOI_EXPEDITION", "ID_GUI_SHIP_TYPE_00",
        "ID_GUI_SHIP_TYPE_03", "ID_GUI_SHIP_TYPE_06",
        // The captions of the list switches and column headers the movie names.
        "ID_GUI_FLEET_LIST_CONVOYS", "ID_GUI_FLEET_LIST_SHIPS", "ID_GUI_FLEET_LIST_TRECKS", "ID_GUI_FLEET_LIST_CARTS",
        "ID_GUI_FLEET_COLUMN_NAME", "ID_GUI_FLEET_COLUMN_CAPACITY", "ID_GUI_FLEET_COLUMN_LOAD"};
    l10ntest::expectInBothLocaleTables(ids);
}

} // namespace
