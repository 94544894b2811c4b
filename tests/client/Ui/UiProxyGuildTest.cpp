// The guild proxy over a client whose state manager, send queue and sound are real: the hall's
// opening and closing with its requests and inside loop, the statistics refresh of the table
// pages on client time, the candidacy button, the alderman's tasks, the merchants, the town and
// goods tables and the town charts.
#include "../ActiveSound.h"
#include "client/Action/Send/ActionGuild.h"
#include "client/Action/Send/ActionRequest.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/UiProxyGuild.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldElection.h"
#include "database/TownMap/RowTable.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Towns/Town.h"
#include "database/Traders/Guild.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"
#include "shared/DbAccess/RecordQueries.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "support/ProxyFixture.h"

#include <gtest/gtest.h>

namespace {

using Client::StateMgr;
using Client::UiProxyGuild;

// Each test fills plain database objects, asks the guild proxy for a page or presses one of its
// buttons, and checks the filled page structure or the actions left in the send queue. The fixture
// supplies a human player, a town with a guild and a world; most tests call enterTown first, since
// the hall needs the town state and an observed town. Asking for a page's data also makes it the
// current page, which the periodic refresh depends on. Who is alderman is held in the world's
// special record, not in the player.
class GuildTest : public ClientTest::ProxyFixture {
protected:
    GuildTest()
    {
        connectProxies();
        player->kind = Database::Trader::kHumanPlayer;
        player->playerData = Core::makeRef<Database::PlayerData>();
        // The tests rely on this index: it is the text key ID_GUI_TOWN_02, the row with number 2
        // in the production table and the home town 2 in the merchants list.
        town->index = 2;
        town->attachGuild(Core::makeRef<Database::Guild>().get());
        observation().setLocalPlayer(player.get());
        showWorld(world.get());
    }
    void TearDown() override
    {
        guild().connect(nullptr); // lets its sound events go before the sound system goes
        ProxyFixture::TearDown();
    }

    UiProxyGuild& guild() { return client.proxies.guild(); }
    // The queue is emptied last, so that whatever entering the town has queued is not counted
    // among the hall's own actions.
    void enterTown()
    {
        goTo(StateMgr::kTown);
        observation().observeTown(town.get());
        sendQueue.clear();
    }
    // The kinds of the information requests queued, in order.
    std::vector<int> requestKinds()
    {
        std::vector<int> kinds;
        for (const Client::ActionRequest* request : queued<Client::ActionRequest>()) {
            kinds.push_back(request->payload().subType);
        }
        return kinds;
    }

    ClientTest::ActiveSound sound{client.sound, client, std::vector<std::string>{UiProxyGuild::kInsideLoop}};
    Core::RefPtr<Database::Trader> player = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
    Core::RefPtr<Database::World> world = Core::makeRef<Database::World>();
};

TEST_F(GuildTest, OpeningAsksForTheTownStatisticsOnceAndPlaysTheHallClosingStopsIt)
{
    enterTown();
    guild().setOpen(true);
    EXPECT_TRUE(guild().isOpen());
    EXPECT_EQ(requestKinds(), (std::vector<int>{UiProxyGuild::kRequestTowns}));
    ASSERT_EQ(queued<Client::ActionRequest>().size(), 1u);
    // The request names the local player as its record.
    EXPECT_EQ(queued<Client::ActionRequest>()[0]->payload().record.get(), player.get());
    EXPECT_TRUE(state().isWindowOpen(UiProxyGuild::kWindow));
    ASSERT_NE(guild().insideLoop(), nullptr);
    // The sound system needs some time to pass before a started loop shows among the playing
    // paths, and again below before a stopped one is gone.
    sound.advanceKit(10);
    EXPECT_EQ(sound.playingPaths(), (std::vector<std::string>{UiProxyGuild::kInsideLoop}));

    guild().setOpen(true);
    EXPECT_EQ(requestKinds().size(), 1u) << "opening an open hall changes nothing";

    // Clears the recorded calls, so that the check below sees only what closing causes.
    services.clear();
    client.proxies.closeAll();
    EXPECT_FALSE(guild().isOpen());
    EXPECT_EQ(guild().page(), UiProxyGuild::kPageClosed);
    EXPECT_EQ(guild().insideLoop(), nullptr);
    EXPECT_TRUE(services.calls().empty()) << "no offer was selected: none is withdrawn";
    sound.advanceKit(10);
    EXPECT_TRUE(sound.playingPaths().empty());
}

TEST_F(GuildTest, AWindowTheStateRefusesLeavesTheHallClosed)
{
    guild().setOpen(true); // in the boot state no window opens
    EXPECT_FALSE(guild().isOpen());
    EXPECT_TRUE(requestKinds().empty());
    EXPECT_EQ(guild().insideLoop(), nullptr);
}

TEST_F(GuildTest, TheTablePagesAskAgainEveryFourSecondsOfClientTimeTheChartsNever)
{
    enterTown();
    guild().setOpen(true);
    sendQueue.clear();
    struct Case {
        int page;
        std::vector<int> kinds;
    };
    // The clock runs on through all three pages and is never set back, so each page starts at a
    // later time than the one before it ended.
    float time = 100.0f;
    for (const Case& c : {Case{UiProxyGuild::kPageCharts, {}}, Case{UiProxyGuild::kPageTownTable, {1, 1}},
                          Case{UiProxyGuild::kPageGoodsTable, {2, 2}}}) {
        Client::UiStatistic chart;
        if (c.page == UiProxyGuild::kPageCharts) {
            // Called only to turn to the charts page; whether a chart could be made does not
            // matter here.
            guild().townChart(chart);
        } else if (c.page == UiProxyGuild::kPageTownTable) {
            guild().showTownTable();
        } else {
            guild().showGoodsTable();
        }
        ASSERT_EQ(guild().page(), c.page);
        // Frames of a tenth of a second: two requests in 9.5 s, the first after 4 s.
        for (int frame = 0; frame <= 95; ++frame, time += 0.1f) {
            guild().update(time);
            // Frame 36 is 3.6 seconds in. It keeps clear of the limit at frame 40, because adding
            // 0.1f over and over is not exact.
            if (frame == 36) {
                EXPECT_TRUE(requestKinds().empty()) << "page " << c.page << ": under 4 s, nothing yet";
            }
        }
        EXPECT_EQ(requestKinds(), c.kinds) << "page " << c.page;
        sendQueue.clear();
        // An hour holds 900 periods of four seconds, but only one request may follow. The second
        // update, a tenth of a second later, shows that the missed ones are not made up for frame
        // by frame.
        time += 3600.0f;
        guild().update(time);
        time += 0.1f;
        guild().update(time);
        time += 0.1f;
        EXPECT_EQ(requestKinds().size(), c.kinds.empty() ? 0u : 1u) << "page " << c.page << ": a long pause counts once";
        sendQueue.clear();
    }
}

TEST_F(GuildTest, TheCandidacyButtonWantsRankAboveEightAndThreeGuildMissions)
{
    enterTown();
    struct Case {
        std::uint8_t rank;
        std::uint32_t missions;
        bool sent;
    };
    // Each refused case misses exactly one condition by one: two missions instead of three, or
    // rank 8 where more than 8 is wanted.
    for (const Case& c : {Case{9, 3, true}, Case{9, 2, false}, Case{8, 3, false}}) {
        player->setRank(c.rank);
        // Fresh player data in each round, because completed missions add up: without it the
        // second case would start with the three of the first and be accepted.
        player->playerData = Core::makeRef<Database::PlayerData>();
        for (std::uint32_t i = 0; i < c.missions; ++i) {
            player->playerData->addCompletedMission(Shared::MissionData::kGuild);
        }
        sendQueue.clear();
        // Dialogs pile up over the rounds, so the count before the press is kept and only the
        // newest dialog is judged.
        const std::size_t dialogs = client.proxies.dialogList().entries().size();
        guild().applyCandidacy();
        EXPECT_EQ(queued<Client::ActionPlayerGuildCandidate>().size(), c.sent ? 1u : 0u)
            << "rank " << int(c.rank) << ", " << c.missions << " missions";
        ASSERT_EQ(client.proxies.dialogList().entries().size(), dialogs + 1);
        EXPECT_EQ(client.proxies.dialogList().entries().back()->kind,
                  c.sent ? UiProxyGuild::kDialogCandidateAccepted : UiProxyGuild::kDialogCandidateRejected);

        Client::UiGuildCandidacy page;
        ASSERT_TRUE(guild().candidacy(page));
        EXPECT_EQ(page.allowed, c.rank > 8 ? 1 : 0) << "the page offers what the button accepts";
    }
}

TEST_F(GuildTest, TasksAreTheAldermansOpenOnesWithTheirTextAndAnswers)
{
    enterTown();
    // The ids follow the number of events, so the three tasks get 100, 101 and 102. The returned
    // plain pointer stays good after the local reference ends, because the world's list holds the
    // task.
    auto addTask = [this](std::uint32_t kind, std::uint32_t stage, std::uint32_t value) {
        auto task = Core::makeRef<Database::EventWorldEldermanEvent>();
        task->taskKind = kind;
        task->stage = stage;
        task->valueA = value;
        task->setId(100 + static_cast<std::uint32_t>(world->worldEvents().size()));
        world->worldEvents().push_back(Core::RefPtr<Database::Event>(task.get()));
        return task.get();
    };
    // From here on "town" is this task and hides the fixture's town of the same name. Stage 3 is
    // an open task and stage 7 a done one; the third task is open but of a kind without a text.
    Database::EventWorldEldermanEvent* town = addTask(1, 3, 5);
    Database::EventWorldEldermanEvent* done = addTask(1, 7, 5);
    Database::EventWorldEldermanEvent* silent = addTask(3, 3, 0);
    std::vector<std::int32_t> ids;
    EXPECT_FALSE(guild().openTasks(ids)) << "not the alderman";
    player->playerData->setElderManStatus();
    EXPECT_FALSE(guild().openTasks(ids)) << "the status bit alone: a former alderman";
    // This record is what makes the player alderman: the status bit set above was not enough by
    // itself.
    world->setSpecialRecord(player.get());
    ASSERT_TRUE(guild().openTasks(ids));
    // The task without a text is listed too, so an id from this list may still be refused by
    // taskInfo.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{static_cast<std::int32_t>(town->id()),
                                              static_cast<std::int32_t>(silent->id())}));

    Client::UiGuildTaskInfo info;
    std::vector<std::uint32_t> measures;
    // The expected answers come from the same query over the rules. If it yields nothing for kind
    // 1, taskInfo has to refuse as well, so the text and the answers are checked only when there
    // are some.
    Shared::DbAccess::eldermanEventMeasures(1, measures);
    EXPECT_EQ(guild().taskInfo(static_cast<std::int32_t>(town->id()), info), !measures.empty());
    if (!measures.empty()) {
        EXPECT_EQ(info.textKey, "GUI_EVENTINFO_W11");
        EXPECT_EQ(info.answers.size(), measures.size());
        EXPECT_EQ(info.taskId, static_cast<std::int32_t>(town->id()));
    }
    EXPECT_FALSE(guild().taskInfo(static_cast<std::int32_t>(silent->id()), info)) << "type 3 has no text";
    // The structure may still hold the answers of the task shown before; a refusal has to empty
    // them.
    EXPECT_TRUE(info.answers.empty());
    EXPECT_FALSE(guild().taskInfo(static_cast<std::int32_t>(done->id()), info)) << "a done task";

    // Both tasks are answered, but only the open one leads to an action, which carries the event
    // itself and the chosen option.
    guild().answerTask(static_cast<std::int32_t>(town->id()), 2);
    guild().answerTask(static_cast<std::int32_t>(done->id()), 2);
    ASSERT_EQ(queued<Client::ActionPlayerGuildEldermanEvent>().size(), 1u);
    EXPECT_EQ(queued<Client::ActionPlayerGuildEldermanEvent>()[0]->payload().event.get(), town);
    EXPECT_EQ(queued<Client::ActionPlayerGuildEldermanEvent>()[0]->payload().option, 2);
    world->setSpecialRecord(nullptr);
}

TEST_F(GuildTest, TheTownChartCoversTheRecordedMonthsOfTheChosenTowns)
{
    enterTown();
    Database::Statistics& statistics = world->statistics();
    // The last period belongs to the whole world, behind one per town, so with two towns it has
    // index 2. Only this one gets samples.
    statistics.periods.resize(3); // two towns and the whole world
    statistics.monthsElapsed = 11;
    statistics.startStep = 0;
    // Four samples make a month: 11 months times 4 is 44. The values run from 1000 to 1043, with
    // the newest last.
    for (std::uint32_t i = 0; i < 44; ++i) {
        Database::StatisticsSample sample;
        sample.value = 1000 + i;
        sample.byte = static_cast<std::uint8_t>(i);
        statistics.periods[2].samples.push_back(sample);
    }
    Client::UiStatistic chart;
    ASSERT_TRUE(guild().townChart(chart));
    EXPECT_EQ(guild().page(), UiProxyGuild::kPageCharts);
    EXPECT_EQ(chart.months, 11) << "eleven months are all shown without the all-months flag";
    ASSERT_EQ(chart.series.size(), 4u);
    // The series has one point more than the 11 * 4 steps, so 45. Its last point is the newest
    // sample, 1000 + 43.
    EXPECT_EQ(chart.series[0].size(), 45u);
    EXPECT_EQ(chart.series[0].back(), 1043);
    EXPECT_TRUE(chart.series[1].empty()) << "the empty choices";
    EXPECT_EQ(chart.minimum, 1000);
    EXPECT_EQ(chart.maximum, 1043);

    guild().setPercentChart(true);
    ASSERT_TRUE(guild().townChart(chart));
    // The percent chart reads the sample's byte instead of its value, so the newest point is 43.
    EXPECT_EQ(chart.series[0].back(), 43);
    EXPECT_EQ(chart.minimum, 0);
    EXPECT_EQ(chart.maximum, 100) << "percentages on a fixed axis";

    // The samples are still there; the count of months alone decides that there is no chart.
    statistics.monthsElapsed = 0;
    EXPECT_FALSE(guild().townChart(chart)) << "no chart without a recorded month";
}

} // namespace

namespace {

TEST_F(GuildTest, TheChartChoicesNameTheWorldAndTheTownsByTheirTextsInOrder)
{
    // The names come from the shared text library, so this table must be loaded before the choices
    // are asked for. Town texts are found by the town's index in two digits: 7 leads to
    // ID_GUI_TOWN_07.
    const l10ntest::Bytes table = l10ntest::buildTable(
        l10ntest::Layout::Wide, {{"ID_GUI_TOWN_02", u"Visby"},
                                 {"ID_GUI_TOWN_07", u"Danzig"},
                                 {"ID_GUI_GUILDHALL_STATISTICS_EMPTY", u"-"},
                                 {"ID_GUI_GUILDHALL_STATISTICS_ZAZER", u"all"}});
    NL10nIntern::TableHandle handle = NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size());
    auto danzig = Core::makeRef<Database::Town>();
    danzig->index = 7;
    world->towns().push_back(town);
    world->towns().push_back(danzig);
    enterTown();
    client.proxies.townList().addTown(danzig.get()); // the town list knows Danzig only

    const std::vector<UiProxyGuild::TownChoice> choices = guild().chartTownChoices(true);
    std::vector<std::pair<std::u16string, std::int32_t>> seen;
    for (const UiProxyGuild::TownChoice& choice : choices) {
        seen.emplace_back(choice.name.view(), choice.index);
    }
    // The empty choice and the whole world stand first, with -2 and -1, and only the towns are
    // sorted: Danzig comes before Visby although Visby entered the world first. A town's number is
    // its place in the town list, not its own index.
    EXPECT_EQ(seen, (std::vector<std::pair<std::u16string, std::int32_t>>{
                        {u"-", -2}, {u"all", -1}, {u"Danzig", 0}, {u"Visby", -1}}))
        << "sorted by name; a town the town list lacks has no index";
    EXPECT_EQ(guild().chartTownChoices(false).size(), 3u);

    // One value of each kind: the first town of the list, the whole world, the empty choice, and a
    // place beyond the list, which gives an empty name.
    guild().chartTowns() = {0, -1, -2, 5};
    EXPECT_EQ(guild().chartTownName(0).name.view(), u"Danzig");
    EXPECT_EQ(guild().chartTownName(1).name.view(), u"all");
    EXPECT_EQ(guild().chartTownName(2).name.view(), u"-");
    EXPECT_TRUE(guild().chartTownName(3).name.view().empty()) << "outside the town list";
    guild().setGoodsChartTown(-1);
    EXPECT_EQ(guild().goodsChartTownName().name.view(), u"all");

    EXPECT_EQ(guild().chartGoods().size(), 20u) << "without production rows no good is flagged";
    // Goods run from 0 to 19, so 20 means that there is no good to show. Series 4 gets the same
    // answer, since the chart has only the series 0 to 3.
    EXPECT_EQ(guild().chartSeriesGood(0), (UiProxyGuild::GoodChoice{20, 0})) << "the town is outside the rows";
    EXPECT_EQ(guild().chartSeriesGood(4), (UiProxyGuild::GoodChoice{20, 0}));
    // Three rows on both sides make index 2, the current town, a valid row; before this the lookup
    // had to give up.
    rules->towns.resize(3);
    Database::RowTable rows;
    rows.rows.resize(3);
    rows.rows[2].keys = {1, 0, 20, 20, 20}; // the current town, 2, makes goods 1 and 0
    world->markerIndex().grow(rows, rows.rows.size());
    // The second number flags a good that the town makes: good 0 is in row 2 and gets 1, good 2 is
    // not and gets 0.
    EXPECT_EQ(guild().chartSeriesGood(0), (UiProxyGuild::GoodChoice{0, 1}));
    EXPECT_EQ(guild().chartSeriesGood(2), (UiProxyGuild::GoodChoice{2, 0}));
    EXPECT_EQ(guild().chartGoods()[1], (UiProxyGuild::GoodChoice{1, 1}));
    EXPECT_EQ(guild().chartGoods()[3], (UiProxyGuild::GoodChoice{3, 0}));
    // The library is shared by the whole program, so the texts have to go again or later tests
    // would find them.
    NL10nIntern::CL10nLib::instance().unload(handle);
}

} // namespace

namespace {

TEST_F(GuildTest, TheMerchantsAreTheWorldsMerchantsAndPlayersByStandingWithTheAlderman)
{
    Client::UiGuildMerchants list;
    EXPECT_FALSE(guild().merchants(list)) << "outside a town";
    enterTown();
    town->region = 6;
    player->playerData->initialize(0, 0, u"Anna", u"Holm", 0);
    player->homeTown = town;
    // The player's standing lies between the two computer merchants, 0.9 and 0.2, so the expected
    // order is rich, player, homeless.
    player->changeStanding(0.5f);
    auto merchant = [this](std::uint32_t kind, float standing, Database::Town* home) {
        auto trader = Core::makeRef<Database::Trader>();
        trader->kind = kind;
        trader->changeStanding(standing);
        trader->homeTown = home;
        world->traders().push_back(trader);
        return trader.get();
    };
    world->traders().push_back(player);
    Database::Trader* rich = merchant(Database::Trader::kComputerMerchant, 0.9f, town.get());
    Database::Trader* homeless = merchant(Database::Trader::kComputerMerchant, 0.2f, nullptr);
    // The town trader and the pirate get the highest standing of all, so they would head the list
    // if their kinds were not left out.
    merchant(Database::Trader::kTownTrader, 1.0f, town.get());
    merchant(Database::Trader::kFirstPirateKind, 1.0f, nullptr);
    rich->setRank(4);

    ASSERT_TRUE(guild().merchants(list));
    EXPECT_EQ(guild().page(), UiProxyGuild::kPageMerchants);
    ASSERT_EQ(list.merchants.size(), 3u) << "town traders and pirates are no merchants";
    // Compared with the trader's own standing and not with 0.9, so the test does not depend on how
    // changeStanding works the amount in.
    EXPECT_FLOAT_EQ(list.merchants[0].standing, rich->standing());
    EXPECT_EQ(list.merchants[0].region, 6) << "the home town's region";
    EXPECT_EQ(list.merchants[0].homeTown, 2);
    EXPECT_EQ(list.merchants[0].rank, 4);
    // The player's home town lies in region 6, yet his entry says 8: for players the home town
    // does not decide the region.
    EXPECT_EQ(list.merchants[1].region, 8) << "players stand apart";
    EXPECT_EQ(list.merchants[1].firstName.view(), u"Anna");
    EXPECT_EQ(list.merchants[2].region, int(Database::Trader::kNoHomeRegion));
    // A merchant without a home town is listed all the same, with -1 in place of a town index.
    EXPECT_EQ(list.merchants[2].homeTown, -1);
    EXPECT_FLOAT_EQ(list.merchants[2].standing, homeless->standing());
    EXPECT_TRUE(list.aldermanLastName.view().empty()) << "no alderman yet";
    EXPECT_EQ(list.playerIsAlderman, 0);
    EXPECT_EQ(list.electionDate, 0u);

    world->setSpecialRecord(player.get());
    auto election = Core::makeRef<Database::EventWorldElection>();
    // The election's due time is what the page shows as the date; before the event was added, the
    // date was 0.
    election->setDueTime(4321);
    world->worldEvents().push_back(Core::RefPtr<Database::Event>(election.get()));
    ASSERT_TRUE(guild().merchants(list));
    EXPECT_EQ(list.aldermanLastName.view(), u"Holm");
    EXPECT_EQ(list.playerIsAlderman, 1);
    EXPECT_EQ(list.electionDate, 4321u);
    world->setSpecialRecord(nullptr);
}

TEST_F(GuildTest, TheTownTableRanksTownsWithAMarketByInhabitantsOrSize)
{
    struct TownCase {
        std::uint8_t index;
        std::uint32_t inhabitants;
        std::uint32_t wealth;
    };
    // Inhabitants and wealth run in opposite directions, so the two sort orders are exact mirrors
    // and cannot be mistaken for each other.
    for (const TownCase& c : {TownCase{3, 1500, 5}, TownCase{4, 4000, 1}, TownCase{5, 2500, 3}}) {
        auto each = Core::makeRef<Database::Town>();
        each->index = c.index;
        auto market = Core::makeRef<Database::TradeContainer>();
        // A town's inhabitants are read from the count value of its market, which is why a town
        // without a market has no row.
        market->setCountValue(c.inhabitants);
        each->setMarket(market.get());
        each->setWealth(c.wealth);
        world->towns().push_back(each);
    }
    world->towns().push_back(town); // no market: not listed
    enterTown();
    // Returns the inhabitants of each row, which tell the towns apart because all three numbers
    // differ.
    const auto indexOrder = [](const Client::UiGuildTownTable& table) {
        std::vector<std::uint32_t> inhabitants;
        for (const Client::UiGuildTownRow& row : table.rows) {
            inhabitants.push_back(row.inhabitants);
        }
        return inhabitants;
    };
    Client::UiGuildTownTable table;
    guild().townTable(true, table);
    EXPECT_EQ(guild().page(), UiProxyGuild::kPageTownTable);
    EXPECT_EQ(indexOrder(table), (std::vector<std::uint32_t>{4000, 2500, 1500}));
    EXPECT_EQ(table.count, 3);
    EXPECT_EQ(table.totalInhabitants, 8000u);
    guild().townTable(false, table);
    EXPECT_EQ(indexOrder(table), (std::vector<std::uint32_t>{1500, 2500, 4000})) << "by size, largest first";
    // The size is the town's wealth, and the text key ends in the same number with two digits: 5
    // gives 05.
    EXPECT_EQ(table.rows[0].size, 5u);
    EXPECT_STREQ(table.rows[0].sizeText, "ID_GUI_TOWN_WEALTH_05");
}

TEST_F(GuildTest, TheGoodsTableSumsTheProducingTownsWorkplacesOfTheGood)
{
    constexpr std::uint8_t kGood = 7;
    // One slot's output is workplaces times 50, divided by 1000 and rounded down: 60 give 3
    // barrels, 24 give 1 (1200 / 1000) and 500 give 25.
    rules->tradeSystem.productionPerWorker[kGood] = 50;
    rules->tradeSystem.barrelSize = 1000;
    Database::RowTable rows;
    // Rows are found by town index, so six are needed to reach town 5. The value 20 stands for no
    // good; towns 3 and 4 name the good in different places of their row, and both must be found.
    rows.rows.resize(6, Database::RowTable::Row{{20, 20, 20, 20, 20}});
    rows.rows[3].keys = {kGood, 1, 20, 20, 20};
    rows.rows[4].keys = {2, kGood, 20, 20, 20};
    world->markerIndex().grow(rows, rows.rows.size());
    // Each town: its index, then per office the (good, workplaces) of its slots.
    struct SlotCase {
        std::uint8_t good;
        std::uint16_t workplaces;
    };
    struct TownCase {
        std::uint8_t index;
        std::vector<std::vector<SlotCase>> offices;
    };
    // Businesses count 25 workplaces each and are rounded down per slot: 60 make 2, 40 make 1 and
    // 24 none. Adding town 4's two slots of 24 first would wrongly make 48 and so one business.
    // The 500 workplaces of good 1 in town 3 do not count at all.
    const std::vector<TownCase> cases = {
        {3, {{{kGood, 60}, {1, 500}}, {{kGood, 40}}}}, // 2 + 1 businesses, 3 + 2 barrels
        {4, {{{kGood, 24}, {kGood, 24}, {kGood, 500}}}}, // 0 + 0 + 20 businesses, 1 + 1 + 25 barrels
        {5, {{{kGood, 900}}}},                          // the good is not among its productions
    };
    for (const TownCase& c : cases) {
        auto each = Core::makeRef<Database::Town>();
        each->index = c.index;
        auto market = Core::makeRef<Database::TradeContainer>();
        // Makes the inhabitants tell which town a row belongs to: 3000 is town 3 and 4000 is town
        // 4.
        market->setCountValue(1000u * c.index);
        each->setMarket(market.get());
        for (const auto& slots : c.offices) {
            auto office = Core::makeRef<Database::Office>();
            for (std::size_t i = 0; i < slots.size(); ++i) {
                office->settings.slotGood[i] = slots[i].good;
                office->settings.workerMax[i] = slots[i].workplaces;
            }
            each->offices.push_back(office);
        }
        world->towns().push_back(each);
    }
    enterTown();
    Client::UiGuildGoodsTable table;
    guild().goodsTable(kGood, table);
    EXPECT_EQ(guild().page(), UiProxyGuild::kPageGoodsTable);
    ASSERT_EQ(table.count, 2);
    ASSERT_EQ(table.rows.size(), 2u);
    // Town 4 yields 27 barrels against 5 from town 3, so it comes first although it was added
    // later.
    EXPECT_EQ(table.rows[0].inhabitants, 4000u) << "the larger output first";
    EXPECT_EQ(table.rows[0].businesses, 20) << "whole businesses per slot";
    EXPECT_EQ(table.rows[0].output, 1 + 1 + 25);
    EXPECT_EQ(table.rows[1].inhabitants, 3000u);
    EXPECT_EQ(table.rows[1].businesses, 2 + 1);
    EXPECT_EQ(table.rows[1].output, 3 + 2);

    // A barrel size of 0 must not be divided by: the two rows stay and their output is 0.
    rules->tradeSystem.barrelSize = 0;
    guild().goodsTable(kGood, table);
    ASSERT_EQ(table.rows.size(), 2u) << "rules without a barrel size";
    EXPECT_EQ(table.rows[0].output, 0);
    // The table still holds the two rows from before, so this also shows that an unknown good
    // empties it.
    guild().goodsTable(20, table);
    EXPECT_TRUE(table.rows.empty()) << "no such good";
}

TEST_F(GuildTest, ThePlayerFlagIsHisCandidacyForTheAldermansOffice)
{
    enterTown();
    EXPECT_FALSE(guild().playerFlag());
    player->playerData->setElderManCandidate(1);
    EXPECT_TRUE(guild().playerFlag());
    player->playerData.reset();
    EXPECT_FALSE(guild().playerFlag()) << "without player data";
}

} // namespace

namespace {

TEST_F(GuildTest, APirateHuntNamesThePirateOfTheTasksValue)
{
    enterTown();
    auto pirate = Core::makeRef<Database::Trader>();
    pirate->kind = Database::Trader::kFirstPirateKind;
    pirate->nameBytes.familyName = 3;
    // Asking for the id enters the pirate in the translation, and the task refers to him by this
    // number only.
    const std::uint32_t pirateId = client.translation.getId(*pirate);
    auto task = Core::makeRef<Database::EventWorldEldermanEvent>();
    task->taskKind = 9;
    task->stage = 3;
    task->valueA = pirateId;
    task->setId(77);
    world->worldEvents().push_back(Core::RefPtr<Database::Event>(task.get()));

    Client::UiGuildTaskInfo info;
    // The player is not alderman here: listing the open tasks requires that, but reading a single
    // task does not.
    ASSERT_TRUE(guild().taskInfo(77, info));
    EXPECT_EQ(info.textKey, "GUI_EVENTINFO_W27");
    ASSERT_EQ(info.answers.size(), 1u);
    EXPECT_EQ(info.answers[0].value, 15);
    EXPECT_STREQ(info.answers[0].textKey, "GUI_MISSIONINFO_GM16");

    // A pirate that cannot be found does not make the page fail; the task is still shown.
    task->valueA = pirateId + 100; // no such pirate: the name of byte 0
    EXPECT_TRUE(guild().taskInfo(77, info));
    // Takes the pirate out of the translation again before the test's reference to him ends.
    client.translation.remove(*pirate);
}

} // namespace

namespace {

TEST_F(GuildTest, TheGoodsChartShowsTheChosenGoodsOnAFixedAxisAndLongHistoriesCompressed)
{
    enterTown();
    Database::Statistics& statistics = world->statistics();
    // With a single town the whole world is the period with index 1.
    statistics.periods.resize(2); // one town and the whole world
    statistics.monthsElapsed = 30;
    statistics.startStep = 0;
    // 30 months of four samples are 120. Each good has the constant value 100 plus its number, so
    // a series shows by its value which good it holds.
    for (std::uint32_t i = 0; i < 120; ++i) {
        Database::StatisticsSample sample;
        for (std::uint16_t good = 0; good < 20; ++good) {
            sample.goods[good] = static_cast<std::uint16_t>(100 + good);
        }
        statistics.periods[1].samples.push_back(sample);
    }
    // The four series take these goods in order, so the first ends at 105 and the last at 108.
    guild().chartGoodSelection() = {5, 6, 7, 8};
    guild().setAllMonths(true);
    Client::UiStatistic chart;
    ASSERT_TRUE(guild().goodsChart(chart));
    EXPECT_EQ(guild().page(), UiProxyGuild::kPageCharts);
    ASSERT_EQ(chart.series.size(), 4u);
    EXPECT_EQ(chart.months, 15) << "thirty months compressed in pairs";
    // Pairs of samples are merged: 120 become 60 points and 30 months become 15.
    EXPECT_EQ(chart.series[0].size(), 60u);
    EXPECT_EQ(chart.series[0].back(), 105);
    EXPECT_EQ(chart.series[3].back(), 108);
    // The data lies between 105 and 108 only; the limits 80 and 200 do not follow it.
    EXPECT_EQ(chart.minimum, 80);
    EXPECT_EQ(chart.maximum, 200);

    guild().setAllMonths(false);
    ASSERT_TRUE(guild().goodsChart(chart));
    EXPECT_EQ(chart.months, 12);
    // Without the flag only the last 12 months are shown: 12 * 4 steps and one point more make 49.
    EXPECT_EQ(chart.series[0].size(), 49u);

    // A chosen town that the list lacks is not a failure: the call still succeeds, but the chart
    // has no series left from before.
    guild().setGoodsChartTown(0); // the town list holds no town
    ASSERT_TRUE(guild().goodsChart(chart));
    EXPECT_TRUE(chart.series.empty());
}

} // namespace
