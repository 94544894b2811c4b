// The logbook over its bundled movie, opened through the logbook window proxy of a client whose
// state manager, send queue and GUI player are real: the start page, the tabs, the advisor rows
// with their icons, the info list, the statistic's axis and value range, and the movie's
// bindings, layout and text ids.
#include "client/StateMgrFixture.h"
#include "client/Action/Send/ActionRequest.h"
#include "client/Simulation/Simulation.h"
#include "core/Messaging/MessageCentral.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/logbook/GuiLogbook.h"
#include "screens/common/ScreenRegistry.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/Data/Files/DataMgr.h"

#include "support/MovieChecks.h"
#include "l10n/LoadedTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

using NGFxGUI::GuiLogbook;

// World, trader, towns and simulation are built by hand here, so a test can shape the data before
// open() makes the screen. A later change to that data shows in the tests once a tab is selected
// again or a posted signal is dispatched.
class LogbookScreen : public ClientTest::StateMgrFixture {
protected:
    LogbookScreen()
    {
        // The screens are registered before any window is asked for, since open() relies on the
        // player being able to build a logbook.
        NGFxGUI::registerScreens(*player, {client.proxies, &client});
        // The table is sized before the simulation is given the rules. Eight entries cover the
        // types 0 to 7: the convoy test's type 3 lies inside them, its later type 9 outside.
        rules->shipTypes.resize(8);
        simulation.init(&client, *rules);
        client.simulation = &simulation;
        simulation.setWorld(world.get());
        trader->kind = Database::Trader::kHumanPlayer;
        trader->playerData = Core::makeRef<Database::PlayerData>();
        trader->world = world;
        // The logbook is filled from the local player, so the offices, convoys and logbook entries
        // that tests add to this trader are what its lists show.
        observation().setLocalPlayer(trader.get());
        for (std::uint8_t i = 0; i < 3; ++i) {
            auto made = Core::makeRef<Database::Town>();
            // The three towns get the numbers 3, 4 and 40, with the translation ids 10, 11 and 12.
            // Number 40 is picked for the case of a town without an icon.
            made->index = static_cast<std::uint8_t>(i == 2 ? 40 : 3 + i);
            made->dataPart = Core::makeRef<Database::HideoutData>();
            made->dataPart->world = world;
            client.translation.add(10 + i, *made);
            towns.push_back(made);
        }
        client.proxies.connect(&client);
    }
    // Teardown runs from the screens back to the data: the movies go first, while the trader and
    // the towns their rows were made from still exist, then the links between the objects are cut.
    ~LogbookScreen() override
    {
        player->closeAllMovies();
        player->purgeClosedMovies();
        // The loop runs over a copy of the list, so it stays valid even if dissolve() changes the
        // trader's own list.
        const auto convoys = trader->convoys;
        for (const auto& convoy : convoys) {
            convoy->dissolve();
        }
        trader->convoys.clear();
        trader->offices.clear();
        for (const auto& town : towns) {
            town->dataPart.reset();
        }
        trader->world.reset();
        client.proxies.reset();
        simulation.reset();
        // The simulation is a member of this class and is destroyed before the base fixture's
        // client, so the client must not keep its address.
        client.simulation = nullptr;
        client.translation.clear();
        // The observation was given a plain pointer to the trader, which also dies before the base
        // fixture does, so it is emptied here.
        observation().clear();
        observation().destroy();
    }

    // Adds an office to the trader; the flags decide which event icons its advisor row gets, for
    // example five for 0xFF and one for 0x1. A screen that is already open does not follow by
    // itself: it needs the advisor signal or a new selection of the tab.
    void office(Database::Town* town, std::uint32_t flags)
    {
        auto made = Core::makeRef<Database::Office>();
        made->town = town;
        made->balance = Core::makeRef<Database::OfficeBalance>();
        made->balance->setValueC(flags);
        trader->offices.push_back(made);
    }
    // Takes the way a player's click takes: the proxy records the wish to open, and the state
    // manager carries it out in processWindowRequests(). On success m_movie is set, which
    // dispatch(), visible() and label() dereference. On failure the result is null and m_movie is
    // unchanged, so tests assert the result before using those helpers.
    GuiLogbook* open(std::int32_t page)
    {
        goTo(Client::StateMgr::kTown);
        client.proxies.logbookWindow().setOpen(true, page);
        state().processWindowRequests();
        for (const auto& movie : player->movies()) {
            // Elements are found by the CRC-32 of their full clip path, and the cast then makes
            // sure that the one found is a logbook.
            if (auto* screen = NGFxGUI::guiCast<GuiLogbook>(movie->findElement(NGFxGUI::crc32("_level0.logbook")))) {
                m_movie = movie.get();
                return screen;
            }
        }
        return nullptr;
    }
    // Delivers waiting events without a running game loop. The movie's queue is emptied a second
    // time because handling the player's messages may put new events into it, and a test expects
    // their effects right after this call.
    void dispatch() const
    {
        m_movie->queue().dispatchAll();
        player->messageQueue().dispatchAll();
        m_movie->queue().dispatchAll();
    }
    bool visible(const std::string& path) const
    {
        return m_movie->instance()->getVariable((path + "._visible").c_str()).toBool();
    }
    std::string label(const std::string& path) const { return m_movie->instance()->labelOf(path); }
    // Null when there is no row at the index. The cast by type id comes before the static_cast,
    // which by itself would check nothing. The pointer is good only until the list is rebuilt, as
    // happens when the number of rows changes.
    NGFxGUI::AdvisorListItem* advisorRow(GuiLogbook& screen, std::int32_t index) const
    {
        NGFxGUI::GuiListItem* item = screen.advisorList()->itemAt(index);
        return item != nullptr ? static_cast<NGFxGUI::AdvisorListItem*>(item->cast(NGFxGUI::AdvisorListItem::kTypeId))
                               : nullptr;
    }

    // Members are destroyed in reverse order, so the rules and the world, declared before the
    // simulation, outlive it.
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Database::World> world = Core::makeRef<Database::World>();
    Core::RefPtr<Database::Trader> trader = Core::makeRef<Database::Trader>();
    std::vector<Core::RefPtr<Database::Town>> towns;
    Client::Simulation simulation;
    // Not owned: the player holds the movie, and the pointer is valid from a successful open()
    // until the movies are purged.
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    // Must stay below central: its initializer reads that pointer, and on destruction it lets go
    // before the object is released.
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
};

// Ends with a dot so that a clip name can be appended directly, as in kDialog + "empty".
const std::string kDialog = "_level0.logbook.dialog.";

TEST_F(LogbookScreen, ThePlainButtonsPageShowsTheAdvisorAndAsksForFreshData)
{
    // The observed town is set before the opening, so that the screen starts with one in place.
    observation().observeTown(towns[0].get());
    GuiLogbook* screen = open(Client::UiProxyLogbookWindow::kPlainPage);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->currentPage(), GuiLogbook::kAdvisorPage);
    EXPECT_TRUE(screen->tab(0)->isChecked());
    EXPECT_EQ(queued<Client::ActionRequestAdvisor>().size(), 1u) << "the opening asks for the advisor data";
    EXPECT_TRUE(visible(kDialog + "empty")) << "no warnings";
    EXPECT_FALSE(visible(kDialog + "berater"));
    EXPECT_FALSE(visible(kDialog + "bg.buttons_oben.button_2")) << "the third upper tab is hidden";
    EXPECT_EQ(screen->advisorList()->rowWidth(), 524.0);
    EXPECT_EQ(screen->infoList()->rowWidth(), 331.0);
    EXPECT_EQ(screen->achievementList()->rowWidth(), 558.0);
    observation().observeTown(nullptr);
}

TEST_F(LogbookScreen, TheCurrentTabDoesNothingAnotherDeselectsTheOldPageFirst)
{
    GuiLogbook* screen = open(GuiLogbook::kInfosPage);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->currentPage(), GuiLogbook::kInfosPage);
    EXPECT_TRUE(screen->tab(2)->isChecked());
    // Pressing the tab of the page already shown must not switch the tab off, which would leave a
    // page with no checked tab.
    screen->tab(2)->press(true);
    dispatch();
    EXPECT_EQ(screen->currentPage(), GuiLogbook::kInfosPage);
    EXPECT_TRUE(screen->tab(2)->isChecked());

    screen->tab(3)->press(true);
    dispatch();
    EXPECT_EQ(screen->currentPage(), GuiLogbook::kResultPage);
    EXPECT_FALSE(screen->tab(2)->isChecked());
    EXPECT_FALSE(visible(kDialog + "infos"));
    EXPECT_TRUE(screen->tab(3)->isChecked());

    screen->closeButton()->press(true);
    dispatch();
    EXPECT_FALSE(client.proxies.logbookWindow().isOpen());
    // Closing leaves the proxy with the page shown last, not the one asked for: the window opened
    // on the infos page, then tab 3 was pressed, so the start page reads 3.
    EXPECT_EQ(client.proxies.logbookWindow().startPage(), 3);
}

TEST_F(LogbookScreen, AdvisorRowsKeepTheirPressedStateUntilTheirCountChanges)
{
    office(towns[0].get(), 0xFF);
    office(towns[2].get(), 0x1);
    GuiLogbook* screen = open(GuiLogbook::kAdvisorPage);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->advisorList()->itemCount(), 2);
    EXPECT_TRUE(visible(kDialog + "berater"));
    NGFxGUI::AdvisorListItem* first = advisorRow(*screen, 0);
    ASSERT_NE(first, nullptr);
    // 0xFF sets eight bits but gives five events, so bits and icons do not match one to one.
    ASSERT_EQ(first->events.size(), 5u) << "five codes, five icons";
    const std::string row0 = kDialog + "berater.list_berater.list_item_0.button_set.";
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(visible(row0 + "icon_event_" + std::to_string(i)));
    }
    EXPECT_EQ(label(row0 + "icon_event_1.icon"), "goods") << "code 13";
    EXPECT_EQ(label(row0 + "icon_town.icon"), "london") << "town 3";
    // Rows follow the order in which the offices were added: row 1 is towns[2], whose number is 40
    // and whose flags 0x1 give a single event.
    const std::string row1 = kDialog + "berater.list_berater.list_item_1.button_set.";
    EXPECT_FALSE(visible(row1 + "icon_town")) << "town number 40 has no icon";
    EXPECT_TRUE(visible(row1 + "icon_event_1"));
    EXPECT_FALSE(visible(row1 + "icon_event_2")) << "the empty places show no icon";

    // The mark is set by hand to tell an updated row from a new one. Leaving the page and coming
    // back fills the list again with the same two offices, and both the address and the mark must
    // survive.
    first->selected = true;
    screen->selectTab(GuiLogbook::kMissionsPage);
    screen->selectTab(GuiLogbook::kAdvisorPage);
    EXPECT_EQ(advisorRow(*screen, 0), first) << "the same count updates the rows in place";
    EXPECT_TRUE(first->selected);

    // The third office changes the count from two to three. The signal goes into the player's
    // queue, so nothing happens before dispatch().
    office(towns[1].get(), 0x2);
    player->messageQueue().post(*Core::makeRef<Client::GuiSignal>(Client::GuiSignalId::Advisor, 0, -1, 0));
    dispatch();
    ASSERT_EQ(screen->advisorList()->itemCount(), 3) << "signal 66 refills the advisor page";
    // The row is fetched anew because first may point to a row that the rebuild has destroyed.
    EXPECT_FALSE(advisorRow(*screen, 0)->selected) << "another count rebuilds the list";
}

TEST_F(LogbookScreen, AConvoyRowShowsItsShipAndAShipTypeOfNineOrMoreLeavesTheIcon)
{
    auto convoy = Core::makeRef<Database::Convoy>();
    convoy->initialize(trader.get(), Core::makeRef<Database::GoodsContainer>().get(), 0);
    auto ship = Core::makeRef<Database::Ship>();
    ship->setType(3);
    convoy->addShip(ship.get());
    convoy->setByteN(0x2);
    // There are no offices in this test, so the convoy makes the only row. The fixture's
    // destructor dissolves it.
    trader->convoys.push_back(convoy);
    client.translation.add(100, *convoy);
    GuiLogbook* screen = open(GuiLogbook::kAdvisorPage);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->advisorList()->itemCount(), 1);
    const std::string row0 = kDialog + "berater.list_berater.list_item_0.button_set.";
    EXPECT_TRUE(visible(row0 + "icon_konvoi"));
    EXPECT_FALSE(visible(row0 + "icon_town"));
    EXPECT_EQ(label(row0 + "icon_konvoi.icon"), "holk");
    EXPECT_EQ(label(row0 + "icon_event_1.icon"), "health") << "code 21";

    // The count stays at one, so the row is updated in place and its icon still stands on the
    // label set for type 3. With no label for type 9 that frame is left alone.
    ship->setType(9);
    screen->selectTab(GuiLogbook::kMissionsPage);
    screen->selectTab(GuiLogbook::kAdvisorPage);
    EXPECT_EQ(label(row0 + "icon_konvoi.icon"), "holk") << "no label for type 9: the icon stays";
}

TEST_F(LogbookScreen, TheInfoListShowsTheNewestEntryFirst)
{
    Database::Logbook& book = trader->playerData->logbook();
    book.addEntry({1, 6, 0, 0, 0});
    book.addEntry({2, 3, 0, 0, 1});
    book.addEntry({3, 4, 0, 0, 0});
    GuiLogbook* screen = open(GuiLogbook::kInfosPage);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->infoList()->itemCount(), 3);
    // The ids checked are positions in the entries, which are listed backwards: the entry added
    // third has position 2 and stands in row 0, the one added first has position 0 and stands in
    // row 2.
    EXPECT_EQ(screen->infoList()->itemAt(0)->id, 2);
    EXPECT_EQ(screen->infoList()->itemAt(2)->id, 0);
    EXPECT_TRUE(visible(kDialog + "infos"));

    // The list is filled when its tab is selected, so after emptying the book the test leaves the
    // page and returns to it.
    book.entries.clear();
    screen->selectTab(GuiLogbook::kAdvisorPage);
    screen->selectTab(GuiLogbook::kInfosPage);
    EXPECT_EQ(screen->infoList()->itemCount(), 0);
    EXPECT_FALSE(visible(kDialog + "infos"));
    EXPECT_TRUE(visible(kDialog + "empty"));
}

TEST_F(LogbookScreen, TheGraphsTopEdgeIsTheMaximumAndItsBottomTheMinimum)
{
    GuiLogbook* screen = open(GuiLogbook::kAdvisorPage);
    ASSERT_NE(screen, nullptr);
    // Without a recorded month the statistic page shows its empty text.
    screen->selectTab(GuiLogbook::kStatisticPage);
    EXPECT_FALSE(visible(kDialog + "statistik"));
    EXPECT_TRUE(visible(kDialog + "empty"));
    // The height is measured downwards from the top edge, so 0.0 gives the second value of the
    // range, its maximum, and kGraphHeight the first, its minimum. This holds even with no month
    // recorded, and exactly, without a rounding tolerance.
    EXPECT_EQ(screen->graphValueAt(0.0), screen->graphValueRange().second);
    EXPECT_EQ(screen->graphValueAt(GuiLogbook::kGraphHeight), screen->graphValueRange().first);
}

// ---- The bundled movie ----

std::string bundledMovie() { return ScreenTest::bundledMovie("GuiLogbook.swf"); }

// Takes the movie as text rather than as a file name, so that a test can pass in a changed copy
// and see whether init still succeeds.
bool initOver(const std::string& text, Client::UiProxySet* owner)
{
    return ScreenTest::initOver<GuiLogbook>(text, "_level0.logbook", owner);
}

// Renames the first clip of the name.
std::string without(const std::string& movie, const std::string& name)
{
    // Works on a copy, so the caller's movie stays whole. The quotes belong to the search text:
    // "chart_9" cannot match a longer name that merely begins with it. Renaming keeps the clip and
    // its children in the tree, so only the lookup by name fails.
    std::string broken = movie;
    const std::string clip = "name=\"" + name + "\"";
    const std::size_t at = broken.find(clip);
    // A name that is not in the movie must fail the test here. The unchanged text would still
    // bind, and the check of a clip that is not required would pass without testing anything.
    EXPECT_NE(at, std::string::npos) << name;
    // EXPECT_NE does not stop the function, and replace() at npos would throw.
    if (at != std::string::npos) {
        broken.replace(at, clip.size(), "name=\"missing\"");
    }
    return broken;
}

TEST(LogbookMovie, TheScreenBindsTheBundledMovieAndFailsWithoutARequiredClip)
{
    const std::string movie = bundledMovie();
    ASSERT_FALSE(movie.empty());
    Client::UiProxySet proxies;
    EXPECT_TRUE(initOver(movie, &proxies));
    for (const char* clip : {"button_exit", "buttons_unten", "button_switch_horiz", "button_statistik", "info_details",
                             "list_berater", "list_infos", "text_bottom_right", "text_num", "chart_9"}) {
        // Each round starts from the intact movie, so exactly one clip is renamed at a time and a
        // failure can be put down to it.
        EXPECT_FALSE(initOver(without(movie, clip), &proxies)) << clip;
    }
    for (const char* clip : {"list_achievements", "list_mode", "auftraege"}) {
        EXPECT_TRUE(initOver(without(movie, clip), &proxies)) << clip << " is not required";
    }
}

TEST(LogbookMovie, TheButtonsLieOnTheStageAndOnScreenApart)
{
    // The clip names are relative to the logbook's "dialog." clip. Of the upper tabs only button_0
    // and button_1 are listed, as the screen hides button_2.
    ScreenTest::expectMovieLayout(
        {"GuiLogbook.swf", "_level0.logbook", &ScreenTest::screenOf<GuiLogbook>,
         {{"dialog.",
           {"bg.button_exit", "bg.button_info", "bg.buttons_oben.button_0", "bg.buttons_oben.button_1",
            "bg.buttons_unten.button_0", "bg.buttons_unten.button_1", "bg.buttons_unten.button_2"},
           {"bg.headline", "berater.list_berater.list_item_6", "infos.list_infos.list_item_4",
            "bilanz.einnahmen_ausgaben.chart_9.text_10", "bilanz.konvois.chart_5.text_value",
            "statistik.statistik.button_switch_horiz", "statistik.statistik.button_statistik", "empty.text_info",
            "auftraege.list_missions"}}}});
    const std::string text = bundledMovie();
    movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
    ASSERT_TRUE(result.movie) << result.error;
    const movie::MovieView view(result.movie);
    // The graph's clip must measure exactly what the constants say, because graphValueAt() takes
    // kGraphHeight as the bottom edge. A clip resized in the movie alone would shift the values
    // read from it.
    const ScreenTest::StageBox graph = ScreenTest::stageBox(view, "_level0.logbook.dialog.statistik.statistik.button_statistik");
    EXPECT_DOUBLE_EQ(graph.w, GuiLogbook::kGraphWidth);
    EXPECT_DOUBLE_EQ(graph.h, GuiLogbook::kGraphHeight);
}

TEST(LogbookTexts, TheLogbooksTextIdsStandInBothLocaleTables)
{
    // The advisor tooltips are written out one by one because their numbers have gaps: 5 and 13
    // are not among them, so a loop from 0 to 14 would ask for two ids too many.
    const char* ids[] = {
        "ID_GUI_LOGBOOK", "ID_GUI_LOGBOOK_ADVISOR", "ID_GUI_LOGBOOK_MISSIONS", "ID_GUI_LOGBOOK_INFOS",
        "ID_GUI_LOGBOOK_RESULT", "ID_GUI_LOGBOOK_STATISTIC", "ID_GUI_LOGBOOK_ADVISOR_ALL_OK",
        "ID_GUI_LOGBOOK_ADVISOR_NO_PRODUCTION_ALL_OK", "ID_GUI_LOGBOOK_ADVISOR_INFO",
        "ID_GUI_LOGBOOK_ADVISOR_CONVOY_ANCHORED", "ID_GUI_LOGBOOK_NO_INFOS", "ID_GUI_LOGBOOK_RESULT_NO_DATA",
        "ID_GUI_LOGBOOK_NO_STATISTIC", "ID_GUI_LOGBOOK_RESULT_COSTS", "ID_GUI_LOGBOOK_RESULT_TRADE",
        "ID_GUI_LOGBOOK_RESULT_OFFICETRADE", "ID_GUI_LOGBOOK_RESULT_TRADEROUTE", "ID_GUI_LOGBOOK_RESULT_RENT",
        "ID_GUI_LOGBOOK_RESULT_WAGES", "ID_GUI_LOGBOOK_RESULT_TAX", "ID_GUI_LOGBOOK_RESULT_SHIPS_COST",
        "ID_GUI_LOGBOOK_RESULT_OFFICES", "ID_GUI_LOGBOOK_RESULT_OTHER", "ID_GUI_LOGBOOK_RESULT_SUM",
        "ID_GUI_LOGBOOK_RESULT_TITLE_SEA", "ID_GUI_LOGBOOK_RESULT_TITLE_COMPANY", "ID_GUI_LOGBOOK_RESULT_SEA_SHIPS",
        "ID_GUI_LOGBOOK_RESULT_SEA_CARTS", "ID_GUI_LOGBOOK_RESULT_SEA_CONVOIS", "ID_GUI_LOGBOOK_RESULT_SEA_SAILORS",
        "ID_GUI_LOGBOOK_RESULT_SEA_CANNONS", "ID_GUI_LOGBOOK_RESULT_SEA_ROUTE",
        "ID_GUI_LOGBOOK_RESULT_TOWN_FACTORIES", "ID_GUI_LOGBOOK_RESULT_TOWN_HOUSING",
        "ID_GUI_LOGBOOK_RESULT_TOWN_STORAGE", "ID_GUI_LOGBOOK_RESULT_TOWN_WORKER",
        "ID_GUI_LOGBOOK_RESULT_TOWN_RENTER", "ID_GUI_LOGBOOK_RESULT_TOWN_SECURITY",
        "ID_GUI_LOGBOOK_STATISTIC_GOLD", "ID_GUI_LOGBOOK_STATISTIC_HOUSING", "ID_GUI_LOGBOOK_STATISTIC_FACTORIES",
        "ID_GUI_LOGBOOK_STATISTIC_SHIPS", "ID_GUI_LOGBOOK_STATISTIC_CARTS", "ID_GUI_LOGBOOK_STATISTIC_CONVOIS",
        "ID_GUI_LOGBOOK_STATISTIC_STORAGE", "ID_GUI_LOGBOOK_STATISTIC_UNIT_GOLD", "ID_GUI_LOGBOOK_STATISTIC_UNIT_NUM",
        "ID_GUI_LOGBOOK_STATISTIC_UNIT_BARREL", "ID_GUI_LOGBOOK_STATISTIC_UNIT_CARTS",
        "ID_GUI_LOGBOOK_ACHIEVEMENTS_LAST", "ID_GUI_GUILDHALL_STATISTICS_TIME_ALL",
        "ID_GUI_GUILDHALL_STATISTICS_TIME_12", "ID_GUI_GUILDHALL_STATISTICS_MINMAX_VALUE",
        "ID_GUI_GUILDHALL_STATISTICS_TOOLTIPP",
        "ID_GUI_TTD_FREE_SHIPS", "ID_GUI_TTD_FREE_SHIP", "ID_GUI_TTD_FREE_CARTS", "ID_GUI_TTD_FREE_CART",
        "ID_ADVISOR_TOOLTIP_0", "ID_ADVISOR_TOOLTIP_1", "ID_ADVISOR_TOOLTIP_2", "ID_ADVISOR_TOOLTIP_3",
        "ID_ADVISOR_TOOLTIP_4", "ID_ADVISOR_TOOLTIP_6", "ID_ADVISOR_TOOLTIP_7", "ID_ADVISOR_TOOLTIP_8",
        "ID_ADVISOR_TOOLTIP_9", "ID_ADVISOR_TOOLTIP_10", "ID_ADVISOR_TOOLTIP_11", "ID_ADVISOR_TOOLTIP_12",
        "ID_ADVISOR_TOOLTIP_14", "ID_GUI_MISSION_ABORT_TITLE", "ID_GUI_MISSION_ABORT_TEXT",
        "ID_GUI_MISSION_DELETE_TITLE", "ID_GUI_MISSION_DELETE_TEXT", "ID_CAMPAIGN_MOVIE", "ID_FMT_GOLD_REWARD"};
    l10ntest::expectInBothLocaleTables(ids);
}

} // namespace
