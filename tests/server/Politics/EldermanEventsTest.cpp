// The elderman's tasks in a small world on the server thread: the company's new tasks and the
// draws that choose them, the elder's answers (his own through the guild, or the computer's), the
// task's course to its deadline or its resolution by the players' deeds, and its cool-down. The
// client, replaying what the server sends, keeps the server's world throughout.
#include "core/MT19937.h"
#include "database/Battles/TownBattle.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Sovereign.h"
#include "database/Trade/ProductionEntry.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/DbEvent.h"
#include "server/Engine/SystemActions.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Pirates/PirateRules.h"
#include "server/Politics/EldermanEvents.h"
#include "server/Trade/MarketTrade.h"
#include "server/World/EventRules.h"
#include "server/World/EventSendActions.h"
#include "server/World/WorldRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"
#include "support/Bytes.h"
#include "support/MissionScriptsDouble.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

using Database::Sovereign;
using Database::Town;
using Database::Trader;
using Database::World;
using Task = Database::EventWorldEldermanEvent;
using TestSupport::Bytes;
using TestSupport::RuleWorld;
using TestSupport::TestWorld;

constexpr std::uint32_t kNoDeadline = 2147483647;
constexpr std::uint32_t kPlayerAnswer = 2560;
constexpr std::uint32_t kComputerAnswer = 128;
// The world's towns in list order: the rule world's three of region 1, then one of region 2 and one
// of region 6.
constexpr std::size_t kSouthTown = 3;
constexpr std::size_t kNorthTown = 4;
constexpr std::uint8_t kSouthSite = 5;
constexpr std::uint8_t kNorthSite = 18;
// Traders of the plan beyond the rule world's four.
constexpr std::size_t kMerchant = 1;
constexpr std::size_t kPlayer = 3;

// The states of a task.
constexpr std::uint32_t kOffered = 0;
constexpr std::uint32_t kMissionChosen = 1;
constexpr std::uint32_t kDecided = 2;
constexpr std::uint32_t kWaiting = 5;
constexpr std::uint32_t kAwaiting = 6;
constexpr std::uint32_t kResolved = 7;
constexpr std::uint32_t kCoolingDown = 8;

// Two more towns and a sovereign for each region, all in full mood; the world's history runs
// (the free game's rows).
void elderWorld(TestWorld& plan)
{
    plan.town({.index = kSouthSite, .region = 2, .market = true, .cell = Database::SeaMapCell{255, 417}});
    plan.town({.index = kNorthSite, .region = 6, .market = true, .cell = Database::SeaMapCell{380, 154}});
    World& w = plan.world();
    for (const std::uint8_t region : {1, 2, 6}) {
        auto sovereign = Core::makeRef<Sovereign>();
        sovereign->initialize(0, &w, region);
        w.sovereigns().push_back(sovereign);
    }
    w.setCampaignStage(0);
}

// The same, with the player as the world's elderman.
void playerElderWorld(TestWorld& plan)
{
    elderWorld(plan);
    plan.world().setSpecialRecord(&plan.traderAt(kPlayer));
}

Trader& player(World& w) { return RuleWorld::trader(w, RuleWorld::Role::Player); }

Sovereign& sovereignOf(World& w, std::uint8_t region)
{
    for (const auto& sovereign : w.sovereigns()) {
        if (sovereign->region() == region) {
            return *sovereign;
        }
    }
    throw std::logic_error("the elder world has a sovereign for regions 1, 2 and 6");
}

std::vector<Task*> tasksOf(World& w)
{
    std::vector<Task*> tasks;
    for (const auto& event : w.worldEvents()) {
        if (auto* task = dynamic_cast<Task*>(event.get())) {
            tasks.push_back(task);
        }
    }
    return tasks;
}

Task* taskOfKind(World& w, std::uint32_t kind)
{
    for (Task* task : tasksOf(w)) {
        if (task->taskKind == kind) {
            return task;
        }
    }
    return nullptr;
}

Task& taskWithId(World& w, std::uint32_t id)
{
    for (Task* task : tasksOf(w)) {
        if (task->id() == id) {
            return *task;
        }
    }
    throw std::logic_error("no task of that id");
}

// A task of the kind, offered now and due after dueIn steps; the id of its record.
std::uint32_t addTask(RuleWorld& world, std::uint32_t kind, std::uint32_t parameter, std::uint32_t dueIn = 0,
                      std::optional<std::uint32_t> deadlineIn = std::nullopt)
{
    world.run([&](Server::ServerData& server, World& w) {
        const std::uint32_t now = w.worldTime();
        queueAction(server, new Server::ServerActionEventEldermanEventCreate(
                                server, &w, now + dueIn, static_cast<std::uint8_t>(kind), parameter,
                                deadlineIn ? now + *deadlineIn : kNoDeadline));
    });
    world.harness().runPasses(1);
    return world.look([](Server::ServerData&, World& w) { return tasksOf(w).back()->id(); });
}

// The world's clock moves to the step, on the clients too.
void moveClockTo(Server::ServerData& server, World& w, std::uint32_t step)
{
    w.setWorldTime(step);
    server.sendQueue().push(new Server::ServerActionSystemTime(step));
}

// The task's event runs at its due step, as the event queue runs it; its answer.
std::uint32_t runTask(Server::ServerData& server, World& w, Task& task)
{
    if (task.dueTime() > w.worldTime()) {
        moveClockTo(server, w, task.dueTime());
    }
    return Server::runStoredEvent<World, Task>(server, w, task);
}

// How many events of the server's queue run the task.
std::size_t eventsOf(Server::ServerData& server, const Task& task)
{
    std::size_t count = 0;
    server.eventQueue().forEach([&](const Server::Event& event) {
        const auto* stored = dynamic_cast<const Server::DbEvent<World, Task>*>(&event);
        count += stored != nullptr && stored->stored() == &task ? 1 : 0;
    });
    return count;
}

const Database::ChronicleEntry& lastLine(World& w) { return w.chronicle().entries.back(); }

// The kind of the first of the wanted kinds that the trigger's draws reach: the free kinds drawn
// one by one, the drawn entry taking the last one's place (or, for comparison, closing the gap).
std::uint32_t firstDrawn(Core::MT19937 draws, std::vector<std::uint32_t> free, const std::vector<std::uint32_t>& wanted,
                         bool swapRemoval)
{
    while (!free.empty()) {
        const std::size_t at = draws.nextUInt32() % free.size();
        const std::uint32_t kind = free[at];
        if (swapRemoval) {
            free[at] = free.back();
            free.pop_back();
        } else {
            free.erase(free.begin() + static_cast<std::ptrdiff_t>(at));
        }
        if (std::find(wanted.begin(), wanted.end(), kind) != wanted.end()) {
            return kind;
        }
    }
    return 0;
}

const std::vector<std::uint32_t> kCompanyKinds = {14, 15, 16, 17, 18, 19, 20, 21};

// ---- The elder's answers ----

// Each option is one a kind offers: a decision writes its chronicle line with the elder and the
// task's subject, a mission option names its mission.
TEST(EldermanEventsTest, TheOptionsWriteTheirLinesAndNameTheirMissions)
{
    RuleWorld world(playerElderWorld, RuleWorld::kNoRunAhead);
    struct Case {
        std::uint8_t option;
        std::uint32_t kind;
        std::uint8_t line;    // decisions
        const char* mission;  // missions
    };
    const Case cases[] = {
        {0, 11, 39, nullptr},     {1, 14, 40, nullptr},     {2, 5, 66, nullptr},      {3, 4, 41, nullptr},
        {4, 0, 42, nullptr},      {5, 7, 43, nullptr},      {6, 2, 0, "GM00"},        {7, 14, 0, "GM01"},
        {8, 16, 0, "GM04"},       {9, 15, 0, "GM07"},       {10, 11, 0, "GM08"},      {11, 15, 0, "GM10"},
        {12, 5, 0, "GM12"},       {13, 0, 0, "GM13"},       {14, 7, 0, "GM15"},       {15, 9, 0, "GM16"},
        {16, 13, 0, "GM17"},      {17, 4, 0, "GM18"},       {18, 12, 0, "GM22"},      {19, 1, 0, "GM11"},
        {20, 18, 0, "GM21"},
    };
    for (const Case& c : cases) {
        const std::uint32_t id = addTask(world, c.kind, 0x0903, kPlayerAnswer);
        world.run([&](Server::ServerData& server, World& w) {
            Task& task = taskWithId(w, id);
            const std::size_t lines = w.chronicle().entries.size();
            Server::DbAccess::takeEldermanOption(c.option, server, task);
            if (c.mission == nullptr) {
                EXPECT_EQ(task.stage, kDecided) << "option " << int{c.option};
                ASSERT_EQ(w.chronicle().entries.size(), lines + 1);
                EXPECT_EQ(lastLine(w).kind, c.line) << "option " << int{c.option};
                EXPECT_EQ(lastLine(w).value, player(w).id());
                EXPECT_EQ(lastLine(w).extra, c.option == 5 ? 0 : 3) << "option 5 names no town";
            } else {
                EXPECT_EQ(task.stage, kMissionChosen) << "option " << int{c.option};
                EXPECT_EQ(task.valueB, Shared::MissionData::hashName(c.mission)) << "option " << int{c.option};
                EXPECT_EQ(w.chronicle().entries.size(), lines);
            }
            // An answer is taken once.
            const std::uint32_t stage = task.stage;
            Server::DbAccess::takeEldermanOption(c.option, server, task);
            EXPECT_EQ(task.stage, stage);
        });
    }
    EXPECT_TRUE(world.clientAgrees());
}

// The elder's answer through the guild: an option his task does not offer changes nothing; a
// decision costs him standing and leaves the task waiting; a mission starts for the company.
TEST(EldermanEventsTest, TheGuildRequestSettlesTheEldersAnswer)
{
    TestSupport::MissionScriptsDouble scripts;
    RuleWorld world(playerElderWorld, RuleWorld::kNoRunAhead);
    std::uint32_t playerId = 0;
    world.run([&](Server::ServerData& server, World& w) {
        server.missions().setScripts(&scripts);
        Shared::ClientInfo host;
        host.peerId = 0x100;
        ASSERT_EQ(server.clients().add(host), 0);
        server.clients().linkTrader(0, &player(w));
        player(w).changeStanding(0.5f);
        playerId = player(w).id();
    });
    const auto answer = [&](std::uint32_t task, std::uint8_t option) {
        world.harness().sendFromHost(Bytes().u8(49).u32(playerId).u32(task).u8(option).get());
        world.harness().runPasses(1);
    };

    const std::uint32_t toll = addTask(world, 14, 0x3C00, kPlayerAnswer, 12800);
    const std::size_t lines = world.look([](Server::ServerData&, World& w) { return w.chronicle().entries.size(); });
    answer(toll, 6);
    world.run([&](Server::ServerData&, World& w) {
        EXPECT_EQ(taskWithId(w, toll).stage, kOffered) << "option 6 is not the toll's";
        EXPECT_EQ(w.chronicle().entries.size(), lines);
        EXPECT_FLOAT_EQ(player(w).standing(), 0.5f);
    });

    answer(toll, 1);
    world.run([&](Server::ServerData& server, World& w) {
        Task& task = taskWithId(w, toll);
        EXPECT_EQ(task.stage, kWaiting);
        EXPECT_EQ(lastLine(w).kind, 40);
        EXPECT_FLOAT_EQ(player(w).standing(), 0.4f);
        // At its due step the decided task waits for its resolution until the deadline.
        runTask(server, w, task);
        EXPECT_EQ(task.stage, kAwaiting);
        EXPECT_EQ(task.dueTime(), task.waitingStep);
        EXPECT_FLOAT_EQ(player(w).standing(), 0.4f) << "he did answer";
    });
    EXPECT_TRUE(world.clientAgrees());

    // A company's task whose mission is chosen waits once the mission started.
    const std::uint32_t need = addTask(world, 19, 2, kPlayerAnswer, 7680);
    answer(need, 6);
    world.run([&](Server::ServerData&, World& w) {
        ASSERT_EQ(scripts.created.size(), 1u);
        EXPECT_EQ(scripts.created[0].kindKey, Shared::MissionData::hashName("GM00"));
        EXPECT_EQ(taskWithId(w, need).stage, kWaiting);
    });
    scripts.created.clear();

    const std::uint32_t weak = addTask(world, 2, 2, kPlayerAnswer, kPlayerAnswer);
    answer(weak, 6);
    world.run([&](Server::ServerData&, World& w) {
        ASSERT_EQ(scripts.created.size(), 1u);
        EXPECT_EQ(scripts.created[0].trader, &player(w));
        EXPECT_EQ(scripts.created[0].kindKey, Shared::MissionData::hashName("GM00"));
        EXPECT_EQ(taskWithId(w, weak).stage, kMissionChosen) << "a task of the world waits for its mission";
    });
    EXPECT_TRUE(world.clientAgrees());
}

// ---- The company's new tasks ----

// With a task of every company kind running, the trigger neither draws nor offers anything, even
// for a company that every task would suit.
TEST(EldermanEventsTest, WithEveryCompanyTaskRunningTheTriggerDoesNothing)
{
    RuleWorld world(elderWorld, RuleWorld::kNoRunAhead);
    world.run([](Server::ServerData&, World& w) {
        player(w).setRank(9);
        sovereignOf(w, 2).setRatio(0.1f);
    });
    for (const std::uint32_t kind : kCompanyKinds) {
        addTask(world, kind, 2, kPlayerAnswer);
    }
    world.run([](Server::ServerData& server, World& w) {
        const std::size_t lines = w.chronicle().entries.size();
        Core::MT19937 draws = server.random();
        Server::DbAccess::triggerEldermanEvent(server);
        EXPECT_EQ(server.random().nextUInt32(), draws.nextUInt32()) << "nothing was drawn";
        EXPECT_EQ(w.chronicle().entries.size(), lines);
        EXPECT_FLOAT_EQ(sovereignOf(w, 2).ratio(), 0.1f);
    });
    world.harness().runPasses(1);
    EXPECT_EQ(world.look([](Server::ServerData&, World& w) { return tasksOf(w).size(); }), kCompanyKinds.size());
    EXPECT_TRUE(world.clientAgrees());
}

// The free kinds are drawn one by one, the drawn one's place taken by the last; the first whose
// conditions hold is offered. Here a weak sovereign in region 2 and a company of rank 8 suit
// kinds 18, 19 and 20, and the draws are those of a seed on which closing the gap would differ.
TEST(EldermanEventsTest, TheTriggerDrawsTheFreeKindsBySwapRemoval)
{
    const std::vector<std::uint32_t> suited = {18, 19, 20};
    std::uint32_t seed = 1;
    while (firstDrawn(Core::MT19937(seed), kCompanyKinds, suited, true) ==
           firstDrawn(Core::MT19937(seed), kCompanyKinds, suited, false)) {
        ++seed;
    }
    const std::uint32_t expected = firstDrawn(Core::MT19937(seed), kCompanyKinds, suited, true);

    RuleWorld world(elderWorld, RuleWorld::kNoRunAhead);
    const std::uint32_t now = world.look([&](Server::ServerData& server, World& w) {
        player(w).setRank(8);
        sovereignOf(w, 2).setRatio(0.1f);
        server.random().seed(seed);
        Server::DbAccess::triggerEldermanEvent(server);
        return w.worldTime();
    });
    world.harness().runPasses(1);
    world.run([&](Server::ServerData&, World& w) {
        ASSERT_EQ(tasksOf(w).size(), 1u);
        const Task& task = *tasksOf(w).front();
        EXPECT_EQ(task.taskKind, expected) << "seed " << seed;
        EXPECT_EQ(task.valueA, 2u) << "the weak sovereign's region";
        EXPECT_EQ(task.stage, kOffered);
        EXPECT_EQ(task.dueTime(), now + kComputerAnswer) << "no elder answers for the company";
        const std::uint32_t deadline = expected == 18 ? kNoDeadline : expected == 19 ? now + 7680 : now + 129;
        EXPECT_EQ(task.waitingStep, deadline);
        EXPECT_EQ(lastLine(w).kind, 50 + 2 * (expected - 18));
        EXPECT_EQ(lastLine(w).extra, 2);
        if (expected == 20) {
            EXPECT_EQ(sovereignOf(w, 2).ratio(), 0.0f) << "the sovereign's mood collapses";
        }
    });
    EXPECT_TRUE(world.clientAgrees());
}

// The trigger asks the first player trader's rank; the computer elder starts missions for the
// last one. A task of the world whose mission started waits until its deadline, else a month.
TEST(EldermanEventsTest, TheTriggerTakesTheFirstCompanyAndTheComputerElderTheLast)
{
    for (const bool starts : {true, false}) {
        TestSupport::MissionScriptsDouble scripts;
        scripts.startsMissions = starts;
        RuleWorld world(
            [](TestWorld& plan) {
                elderWorld(plan);
                plan.trader({.home = 1, .player = true, .rank = 9});
                plan.world().sovereigns().at(1)->setRatio(0.1f);
            },
            RuleWorld::kNoRunAhead);
        world.run([&](Server::ServerData& server, World&) {
            server.missions().setScripts(&scripts);
            Server::DbAccess::triggerEldermanEvent(server);
        });
        world.harness().runPasses(1);
        EXPECT_TRUE(world.look([](Server::ServerData&, World& w) { return tasksOf(w).empty(); }))
            << "the first player's rank 1 suits no task";

        const std::uint32_t weak = addTask(world, 2, 2, 0, 3000);
        const std::uint32_t help = addTask(world, 19, 2, 0, 7680);
        world.run([&](Server::ServerData& server, World& w) {
            const Trader* last = w.traders().back().get();
            ASSERT_TRUE(Database::isHumanPlayer(last));
            Task& task = taskWithId(w, weak);
            const std::uint32_t due = task.dueTime();
            runTask(server, w, task);
            ASSERT_EQ(scripts.created.size(), 1u);
            EXPECT_EQ(scripts.created[0].trader, last);
            EXPECT_EQ(scripts.created[0].kindKey, Shared::MissionData::hashName("GM00"));
            EXPECT_EQ(task.stage, kWaiting);
            EXPECT_EQ(task.dueTime(), starts ? task.waitingStep : due + 7680) << (starts ? "started" : "not started");

            // A company's task goes on waiting for its resolution whatever the mission did.
            Task& company = taskWithId(w, help);
            runTask(server, w, company);
            ASSERT_EQ(scripts.created.size(), 2u);
            EXPECT_EQ(scripts.created[1].trader, last);
            EXPECT_EQ(company.stage, kAwaiting);
            EXPECT_EQ(company.dueTime(), company.waitingStep);
        });
        EXPECT_TRUE(world.clientAgrees());
        world.run([](Server::ServerData& server, World&) { server.missions().setScripts(nullptr); });
    }
}

// Kind 17 helps the sovereign of region 1 or of region 6; when both are weak a draw above 500
// (of a thousand) takes region 6.
TEST(EldermanEventsTest, HelpGoesToRegion6OnADrawAbove500)
{
    const std::vector<std::uint32_t> free = {14, 15, 16, 17, 21};
    const auto regionOf = [&free](std::uint32_t seed) {
        Core::MT19937 draws(seed);
        std::vector<std::uint32_t> left = free;
        for (;;) {
            const std::size_t at = draws.nextUInt32() % left.size();
            const std::uint32_t kind = left[at];
            left[at] = left.back();
            left.pop_back();
            if (kind == 17) {
                return draws.nextUInt32() % 1000 > 500 ? 6u : 1u;
            }
        }
    };
    for (const std::uint32_t region : {1u, 6u}) {
        std::uint32_t seed = 1;
        while (regionOf(seed) != region) {
            ++seed;
        }
        RuleWorld world(elderWorld, RuleWorld::kNoRunAhead);
        for (const std::uint32_t kind : {18u, 19u, 20u}) {
            addTask(world, kind, 0, kPlayerAnswer);
        }
        world.run([&](Server::ServerData& server, World& w) {
            player(w).setRank(8);
            sovereignOf(w, 1).setRatio(0.1f);
            sovereignOf(w, 6).setRatio(0.15f);
            server.random().seed(seed);
            Server::DbAccess::triggerEldermanEvent(server);
        });
        world.harness().runPasses(1);
        world.run([&](Server::ServerData&, World& w) {
            const Task* task = taskOfKind(w, 17);
            ASSERT_NE(task, nullptr);
            EXPECT_EQ(task->valueA, region);
            EXPECT_EQ(lastLine(w).kind, 48);
        });
        EXPECT_TRUE(world.clientAgrees());
    }
}

// A pirate raid needs a harbour town in another region than its base; without one no task comes,
// with one the task names its base town.
TEST(EldermanEventsTest, APirateRaidNeedsAHarbourInAnotherRegion)
{
    RuleWorld world(
        [](TestWorld& plan) {
            elderWorld(plan);
            Town& base = plan.townAt(0);
            base.market()->setCountValue(5000);
            base.setPercentValue(70);
            base.setActElq(70.0f);
            plan.townAt(kSouthTown).addFlags(0x10);
            plan.townAt(kNorthTown).addFlags(0x10);
            plan.traderAt(kPlayer).setRank(5);
        },
        RuleWorld::kNoRunAhead);
    world.run([](Server::ServerData& server, World&) { Server::DbAccess::triggerEldermanEvent(server); });
    world.harness().runPasses(1);
    EXPECT_TRUE(world.look([](Server::ServerData&, World& w) { return tasksOf(w).empty(); }));

    world.run([](Server::ServerData& server, World& w) {
        Town& south = RuleWorld::town(w, kSouthTown);
        south.setStickyFlags(south.stickyFlags() & ~0x10u);
        Server::DbAccess::triggerEldermanEvent(server);
    });
    world.harness().runPasses(1);
    world.run([](Server::ServerData&, World& w) {
        const Task* task = taskOfKind(w, 15);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->valueA, 0u) << "town 0 is the only base";
        EXPECT_EQ(task->waitingStep, kNoDeadline);
        EXPECT_EQ(lastLine(w).kind, 37);
        EXPECT_EQ(lastLine(w).extra, 0);
    });
    EXPECT_TRUE(world.clientAgrees());
}

// A town short of a good: its most needed good that its region does not exclude, its citizens'
// daily demand and what the offices in town use of it, ordered for 30 days in its first free demand
// slot unless a slot before already asks for it; the order met, the task is done. Here an office of
// another trader brews mead of honey (good 6, a quarter unit a unit): 2000 workers make 250 units,
// which need 62 of honey; with rules that have no parts of a unit the office's need counts for
// nothing.
TEST(EldermanEventsTest, ATownDemandTaskOrdersTheMostNeededGoodOnceAndEndsWithTheDelivery)
{
    struct Case {
        std::uint32_t firstSlot; // the good of demand slot 0 beforehand (20: free)
        std::array<std::uint32_t, 3> slots;
        std::uint32_t good;
        std::uint32_t amount;     // of a new order
        std::uint16_t meadWorkers = 0;
        bool noUnit = false;
    };
    const Case cases[] = {
        {20, {7, 20, 20}, 7, 1200},
        {3, {3, 7, 20}, 7, 1200},
        {7, {7, 20, 20}, 7, 0},
        {20, {6, 20, 20}, 6, 1860, 2000},
        {20, {7, 20, 20}, 7, 1200, 2000, true},
    };
    for (const Case& c : cases) {
        RuleWorld world(
            [&c](TestWorld& plan) {
                elderWorld(plan);
                plan.world().setDefaultPriceCurve({0.5f, 0.8f, 1.0f, 1.5f, 2.0f});
                Town& town = plan.townAt(2);
                town.setPercentValue(50);
                town.setActElq(50.0f);
                Database::TradeContainer& market = *town.market();
                market.setCountValue(5000);
                market.setValueC(4, 100); // a good region 1 makes: excluded
                market.setValueC(7, 40);
                market.setValueC(9, 39);
                if (c.firstSlot < 20) {
                    Database::ProductionEntry order;
                    order.good = c.firstSlot;
                    order.value = 50;
                    market.setProductionEntry(0, order);
                }
                if (c.meadWorkers != 0) {
                    plan.office(kMerchant, 2);
                    Database::OfficeSettings& settings = plan.officeAt(4).settings;
                    settings.slotGood[1] = 9;
                    settings.worker[1] = c.meadWorkers;
                }
                plan.traderAt(kPlayer).setRank(6);
            },
            RuleWorld::kNoRunAhead);
        world.run([&c](Server::ServerData& server, World& w) {
            ASSERT_TRUE(w.markerIndex().townKeys().findInRow(1, 4)) << "region 1 excludes good 4";
            if (c.noUnit) {
                const_cast<Shared::DataMgr&>(server.rules()).tradeSystem.barrelSize = 0;
            }
            Server::DbAccess::triggerEldermanEvent(server);
        });
        world.harness().runPasses(1);
        world.run([&](Server::ServerData&, World& w) {
            const Task* task = taskOfKind(w, 16);
            ASSERT_NE(task, nullptr);
            EXPECT_EQ(task->valueA, c.good << 8 | 2u);
            EXPECT_EQ(task->waitingStep, kNoDeadline);
            EXPECT_EQ(lastLine(w).kind, 46);
            EXPECT_EQ(lastLine(w).value, c.good);
            EXPECT_EQ(lastLine(w).extra, 2);
            const Database::TradeContainer& market = *RuleWorld::town(w, 2).market();
            for (std::size_t slot = 0; slot < 3; ++slot) {
                EXPECT_EQ(market.productionEntry(slot).good, c.slots[slot]) << "slot " << slot;
            }
            if (c.firstSlot == 20) {
                const Database::ProductionEntry& order = market.productionEntry(0);
                EXPECT_EQ(order.value, c.amount);
                const std::array<float, 5> factors = {0.55f, 0.85f, 1.05f, 1.575f, 2.1f};
                for (std::size_t i = 0; i < factors.size(); ++i) {
                    EXPECT_FLOAT_EQ(order.values[i], factors[i]) << "factor " << i;
                }
            }
        });
        EXPECT_TRUE(world.clientAgrees());
        if (c.firstSlot == 3) {
            // A town whose rating falls to 40 resolves the task on its day.
            world.run([](Server::ServerData& server, World& w) {
                Town& town = RuleWorld::town(w, 2);
                town.setPercentValue(41);
                Server::DbAccess::checkTownEldermanEvents(server, town);
                EXPECT_EQ(taskOfKind(w, 16)->stage, kOffered);
                town.setPercentValue(40);
                Server::DbAccess::checkTownEldermanEvents(server, town);
                EXPECT_EQ(taskOfKind(w, 16)->stage, kResolved);
                EXPECT_EQ(lastLine(w).kind, 47);
            });
            EXPECT_TRUE(world.clientAgrees());
        }
        if (c.firstSlot != 20) {
            continue;
        }
        world.run([&c](Server::ServerData& server, World& w) {
            const std::uint32_t now = w.worldTime();
            Server::DbAccess::fulfilDemandOrder(c.amount, c.good, server, RuleWorld::town(w, 2));
            const Task* task = taskOfKind(w, 16);
            EXPECT_EQ(task->stage, kResolved);
            EXPECT_EQ(task->waitingStep, now + 25600);
            EXPECT_EQ(lastLine(w).kind, 47);
            EXPECT_EQ(lastLine(w).value, c.good);
        });
        EXPECT_TRUE(world.clientAgrees());
    }
}

// ---- The task's course ----

// A player elder who has not answered by the first due step, or has decided without a mission,
// loses 0.1 standing; a computer elder loses nothing. The company's task then waits for its
// deadline.
TEST(EldermanEventsTest, APlayerElderLeavingATaskUndecidedLosesStanding)
{
    struct Case {
        bool playerElder;
        std::uint8_t decision; // 255: none
        float standing;
    };
    const Case cases[] = {{true, 255, 0.4f}, {true, 1, 0.4f}, {false, 255, 0.5f}};
    for (const Case& c : cases) {
        RuleWorld world(
            [&c](TestWorld& plan) {
                elderWorld(plan);
                plan.world().setSpecialRecord(&plan.traderAt(c.playerElder ? kPlayer : kMerchant));
            },
            RuleWorld::kNoRunAhead);
        const std::uint32_t id = addTask(world, 14, 0x3C00, 0, 12800);
        world.run([&](Server::ServerData& server, World& w) {
            player(w).changeStanding(0.5f);
            Task& task = taskWithId(w, id);
            if (c.decision != 255) {
                Server::DbAccess::takeEldermanOption(c.decision, server, task);
            }
            const std::uint32_t next = runTask(server, w, task);
            EXPECT_FLOAT_EQ(player(w).standing(), c.standing);
            EXPECT_EQ(task.stage, kAwaiting);
            EXPECT_EQ(next, task.waitingStep) << "the toll waits for its deadline";
        });
        EXPECT_TRUE(world.clientAgrees());
    }
}

// A task of the world decided by a player elder waits 2560 steps from its due step, then goes; one
// whose mission was chosen starts the mission at its due step and waits 2560 steps more.
TEST(EldermanEventsTest, AWorldTaskWaitsAfterItsAnswerThenGoes)
{
    RuleWorld world(playerElderWorld, RuleWorld::kNoRunAhead);
    const std::uint32_t decided = addTask(world, 11, 1, 0, 10000);
    const std::uint32_t mission = addTask(world, 11, 2, 0, 10000);
    world.run([&](Server::ServerData& server, World& w) {
        const std::uint32_t now = w.worldTime();
        Task& task = taskWithId(w, decided);
        Server::DbAccess::takeEldermanOption(0, server, task);
        Server::DbAccess::confirmEldermanOption(task, server);
        EXPECT_EQ(task.stage, kWaiting);
        EXPECT_EQ(task.waitingStep, now + 2560) << "the decision's deadline replaces the task's";
        EXPECT_EQ(runTask(server, w, task), now + 2560);
        EXPECT_EQ(runTask(server, w, task), 0u) << "its time is over";

        Task& other = taskWithId(w, mission);
        Server::DbAccess::takeEldermanOption(10, server, other);
        Server::DbAccess::confirmEldermanOption(other, server);
        EXPECT_EQ(other.stage, kMissionChosen) << "no mission started";
        runTask(server, w, other);
        EXPECT_EQ(other.stage, kWaiting);
        EXPECT_EQ(other.dueTime(), now + 2560);
    });
    world.harness().runPasses(1);
    world.run([&](Server::ServerData&, World& w) {
        EXPECT_EQ(tasksOf(w).size(), 1u);
        EXPECT_EQ(tasksOf(w).front()->id(), mission);
    });
    EXPECT_TRUE(world.clientAgrees());
}

// A pirate raid and the pirates of a region have no deadline: the task's event ends after the
// elder's time, and the task waits, however long, for the pirates' convoys to be destroyed. The
// region's task ends with the convoy of its last pirate.
TEST(EldermanEventsTest, PirateTasksNeverTimeOutAndEndWithThePiratesConvoys)
{
    for (const bool rival : {false, true}) {
        RuleWorld world(
            [rival](TestWorld& plan) {
                elderWorld(plan);
                plan.trader({.kind = Trader::kLastPirateKind, .money = 15})
                    .trader({.kind = Trader::kLastPirateKind, .money = 18})
                    .convoy({.owner = 4, .cell = {40, 40}, .ships = 1})
                    .convoy({.owner = 5, .cell = {44, 40}, .ships = 1});
                if (rival) {
                    plan.trader({.kind = Trader::kLastPirateKind, .money = 18});
                }
            },
            RuleWorld::kNoRunAhead);
        const std::uint32_t raid = addTask(world, 15, 0);
        const std::uint32_t region = addTask(world, 18, 2);
        world.run([&](Server::ServerData& server, World& w) {
            for (const std::uint32_t id : {raid, region}) {
                Task& task = taskWithId(w, id);
                EXPECT_EQ(runTask(server, w, task), 0u) << "the event ends";
                EXPECT_EQ(task.stage, kAwaiting);
            }
            moveClockTo(server, w, w.worldTime() + 100 * 93440);
        });
        const std::size_t events = world.look([&](Server::ServerData& server, World& w) {
            return eventsOf(server, taskWithId(w, raid)) + eventsOf(server, taskWithId(w, region));
        });
        world.run([](Server::ServerData& server, World& w) {
            for (const auto& pirate : w.pirates().traders[2]) {
                if (!pirate->convoys.empty()) {
                    queueAction(server, new Server::ServerActionConvoyDestroy(server, pirate->convoys.front().get()));
                }
            }
        });
        world.harness().runPasses(1);
        world.run([&](Server::ServerData& server, World& w) {
            const std::uint32_t now = w.worldTime();
            EXPECT_EQ(taskWithId(w, raid).stage, kCoolingDown);
            EXPECT_EQ(taskWithId(w, raid).dueTime(), now + 25600);
            const Task& pirates = taskWithId(w, region);
            EXPECT_EQ(pirates.stage, rival ? kAwaiting : kCoolingDown) << (rival ? "another" : "the last");
            const std::size_t after = eventsOf(server, taskWithId(w, raid)) + eventsOf(server, pirates);
            EXPECT_EQ(after, events + (rival ? 1 : 2)) << "a closed task is due again";
            if (!rival) {
                EXPECT_EQ(lastLine(w).kind, 51);
            }
        });
        EXPECT_TRUE(world.clientAgrees());
    }
}

// The toll: a company large enough for a toll of 1, and one town it may burden. The toll task
// resolves on the town's day once its rating has fallen by 10, writes its end once, and cools
// down for 100 days from then: the step its deadline had brings nothing.
TEST(EldermanEventsTest, ATollResolvesOnTheTownsDayWhenItsRatingFellByTen)
{
    RuleWorld world(
        [](TestWorld& plan) {
            playerElderWorld(plan);
            Town& town = plan.townAt(0);
            town.market()->setCountValue(5000);
            town.setPercentValue(70);
            town.setActElq(70.0f);
            plan.traderAt(kPlayer).playerData->setValueA(15'000'000);
        },
        RuleWorld::kNoRunAhead);
    const std::uint32_t start = world.look([](Server::ServerData& server, World& w) {
        Server::runLogicEvent<World, Server::kWorldEldermanTrigger>(server, w, w.worldTime());
        return w.worldTime();
    });
    world.harness().runPasses(1);
    std::uint32_t deadline = 0;
    world.run([&](Server::ServerData& server, World& w) {
        Task* task = taskOfKind(w, 14);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->valueA, 60u << 8);
        EXPECT_EQ(task->dueTime(), start + kPlayerAnswer);
        EXPECT_EQ(task->waitingStep, start + 12800);
        const Town& town = RuleWorld::town(w, 0);
        EXPECT_EQ(town.status.tripleValue, 1u) << "12000 / 10000";
        EXPECT_NE(w.markerIndex().marker(0) & Town::kMarkerTriple, 0);
        const auto& lines = w.chronicle().entries;
        EXPECT_EQ(lines.back().kind, 44);
        EXPECT_EQ(lines.back().value, 1u);
        EXPECT_EQ(lines.back().extra, 0);
        runTask(server, w, *task);
        deadline = task->waitingStep;
        EXPECT_EQ(task->dueTime(), deadline);
    });
    EXPECT_TRUE(world.clientAgrees());

    world.run([&](Server::ServerData& server, World& w) {
        Town& town = RuleWorld::town(w, 0);
        town.setPercentValue(61);
        Server::DbAccess::checkTownEldermanEvents(server, town);
        EXPECT_EQ(taskOfKind(w, 14)->stage, kAwaiting) << "fallen by 9";
        town.setPercentValue(40);
        town.setActElq(40.0f);
        const std::uint32_t now = w.worldTime();
        const std::size_t lines = w.chronicle().entries.size();
        Server::runLogicEvent<Town, Server::kTownDaily>(server, town, now);
        Task& task = *taskOfKind(w, 14);
        EXPECT_EQ(task.stage, kCoolingDown);
        EXPECT_EQ(task.dueTime(), now + 25600);
        const auto& entries = w.chronicle().entries;
        EXPECT_EQ(std::count_if(entries.begin() + static_cast<std::ptrdiff_t>(lines), entries.end(),
                                [](const auto& line) { return line.kind == 45; }),
                  1);
        EXPECT_EQ(town.status.tripleByte, 120) << "the next day lifts the toll";
        const std::size_t resolvedLines = entries.size();
        Server::DbAccess::checkTownEldermanEvents(server, town);
        EXPECT_EQ(entries.size(), resolvedLines) << "resolved once";

        moveClockTo(server, w, deadline);
        EXPECT_EQ((Server::runStoredEvent<World, Task>(server, w, task)), now + 25600)
            << "the deadline's step is not the task's any more";
        EXPECT_EQ(task.stage, kCoolingDown);
    });
    EXPECT_TRUE(world.clientAgrees());
}

// A task resolved before the elder answered waits for its due step, then cools down: 100 days
// for kinds 14 to 19, 200 for 20 and 21; then it goes. The world's tasks are not resolved so.
TEST(EldermanEventsTest, AResolvedTaskCoolsDownByItsKindThenGoes)
{
    RuleWorld world(elderWorld, RuleWorld::kNoRunAhead);
    for (std::uint32_t kind = 14; kind <= 21; ++kind) {
        const std::uint32_t id = addTask(world, kind, 2, kPlayerAnswer);
        const std::uint32_t coolDown = kind < 20 ? 25600 : 51200;
        world.run([&](Server::ServerData& server, World& w) {
            Task& task = taskWithId(w, id);
            const std::uint32_t now = w.worldTime();
            Server::DbAccess::completeEldermanEvent(server, task);
            EXPECT_EQ(task.stage, kResolved) << "kind " << kind;
            EXPECT_EQ(task.waitingStep, now + coolDown) << "kind " << kind;
            runTask(server, w, task);
            EXPECT_EQ(task.stage, kCoolingDown);
            EXPECT_EQ(task.dueTime(), now + coolDown) << "kind " << kind;
            EXPECT_EQ(runTask(server, w, task), 0u);
        });
        world.harness().runPasses(1);
        EXPECT_FALSE(world.look([&](Server::ServerData&, World& w) {
            const auto tasks = tasksOf(w);
            return std::any_of(tasks.begin(), tasks.end(), [&](const Task* t) { return t->id() == id; });
        })) << "kind " << kind << " is gone";
    }
    const std::uint32_t id = addTask(world, 9, 2, kPlayerAnswer);
    world.run([&](Server::ServerData& server, World& w) {
        Task& task = taskWithId(w, id);
        Server::DbAccess::completeEldermanEvent(server, task);
        EXPECT_EQ(task.stage, kOffered);
    });
    EXPECT_TRUE(world.clientAgrees());
}

// The sovereigns' day resolves help once the sovereign's mood is above 0.4 and the war once it is
// above 0.6, with the line of a war won.
TEST(EldermanEventsTest, TheSovereignsDayResolvesHelpAndWar)
{
    RuleWorld world(elderWorld, RuleWorld::kNoRunAhead);
    const std::uint32_t help = addTask(world, 17, 1, kPlayerAnswer, 7680);
    const std::uint32_t need = addTask(world, 19, 2, kPlayerAnswer, 7680);
    const std::uint32_t war = addTask(world, 21, 6, kPlayerAnswer, 10240);
    world.run([&](Server::ServerData& server, World& w) {
        sovereignOf(w, 1).setRatio(0.4f);
        sovereignOf(w, 2).setRatio(0.4f);
        sovereignOf(w, 6).setRatio(0.6f);
        Server::DbAccess::checkSovereignEldermanEvents(server);
        for (const std::uint32_t id : {help, need, war}) {
            EXPECT_EQ(taskWithId(w, id).stage, kOffered);
        }
        sovereignOf(w, 1).setRatio(0.41f);
        sovereignOf(w, 2).setRatio(0.41f);
        sovereignOf(w, 6).setRatio(0.59f);
        Server::DbAccess::checkSovereignEldermanEvents(server);
        EXPECT_EQ(taskWithId(w, help).stage, kResolved);
        EXPECT_EQ(taskWithId(w, need).stage, kResolved);
        EXPECT_EQ(taskWithId(w, war).stage, kOffered);
        const auto& lines = w.chronicle().entries;
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2].kind, 49);
        EXPECT_EQ(lines[lines.size() - 2].extra, 1);
        EXPECT_EQ(lines.back().kind, 53);
        EXPECT_EQ(lines.back().extra, 2);

        sovereignOf(w, 6).setRatio(0.9f);
        Server::runLogicEvent<World, Server::kWorldSovereigns>(server, w, w.worldTime());
        EXPECT_EQ(taskWithId(w, war).stage, kResolved);
        EXPECT_EQ(lastLine(w).kind, 56) << "the war is won";
        EXPECT_EQ(lastLine(w).extra, 6);
    });
    EXPECT_TRUE(world.clientAgrees());
}

// The history's row of war starts the war against the sovereign of its town's region: his mood
// breaks, every town of the region keeps 0.95 of its soldiers; a second row finds the war running.
TEST(EldermanEventsTest, TheHistorysRowOfWarStartsAWar)
{
    RuleWorld world(
        [](TestWorld& plan) {
            elderWorld(plan);
            Sovereign& sovereign = *plan.world().sovereigns().at(0);
            sovereign.setRatio(0.5f);
            sovereign.setEntryValue(sovereign.findEntry(1), 1, 40.0f);
        },
        RuleWorld::kNoRunAhead);
    const std::uint32_t now = world.look([](Server::ServerData& server, World& w) {
        const auto& rows = server.rules().chronicle.entries;
        const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.action == 10; });
        EXPECT_NE(row, rows.end()) << "the data's history has a war";
        if (row != rows.end()) {
            EXPECT_EQ(row->info, 1) << "in town 1's region";
            server.simulation().runChronicle(row->date - 1);
            server.simulation().runChronicle(row->date);
        }
        return w.worldTime();
    });
    world.harness().runPasses(1);
    world.run([&](Server::ServerData& server, World& w) {
        const Task* task = taskOfKind(w, 21);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->valueA, 1u);
        EXPECT_EQ(task->dueTime(), now + kComputerAnswer);
        EXPECT_EQ(task->waitingStep, now + 10240);
        const auto& lines = w.chronicle().entries;
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2].kind, 62) << "the history's own line first";
        EXPECT_EQ(lines.back().kind, 55);
        EXPECT_EQ(lines.back().extra, 1);
        Sovereign& sovereign = sovereignOf(w, 1);
        EXPECT_EQ(sovereign.ratio(), 0.0f);
        const std::uint8_t entry = sovereign.findEntry(1);
        EXPECT_FLOAT_EQ(sovereign.getEntryTarget(entry), 0.95f * sovereign.getEntryValue(entry));

        Server::DbAccess::triggerWarEldermanEvent(server);
    });
    world.harness().runPasses(1);
    EXPECT_EQ(world.look([](Server::ServerData&, World& w) { return tasksOf(w).size(); }), 1u);
    EXPECT_TRUE(world.clientAgrees());
}

// The towns the war's pirates raid, by town index, and whether each raid is ending.
struct WarRaid {
    std::uint8_t target;
    bool ending;
    bool operator<(const WarRaid& other) const { return target < other.target; }
    bool operator==(const WarRaid&) const = default;
};
std::vector<WarRaid> warRaids(World& w)
{
    constexpr std::uint32_t kRaidEnding = 6;
    std::vector<WarRaid> raids;
    for (const auto& town : w.towns()) {
        for (const auto& event : town->dataPart->events) {
            const auto* raid = dynamic_cast<const Database::EventHideoutRaid*>(event.get());
            const auto* target = raid != nullptr ? dynamic_cast<const Town*>(raid->thirdRecord.get()) : nullptr;
            if (target != nullptr && raid->convoy && raid->convoy->owner()->money() == 21) {
                raids.push_back({target->index, raid->raidState == kRaidEnding});
            }
        }
    }
    std::sort(raids.begin(), raids.end());
    return raids;
}

// A war runs on past the elder's answer: a look 1024 steps later sends pirates from the region's
// first harbour against the three most populous harbours outside it that no war pirate raids yet;
// then it waits for its deadline, which ends it as not won: the sieges of the region not yet at the
// walls are given up and the war pirates' raids end. Each look comes in a pass of its own, as the
// event queue runs them.
TEST(EldermanEventsTest, AWarRunsUntilItsDeadlineAndCallsOffTheRegionsSieges)
{
    for (const std::uint32_t phase : {1u, 2u, 3u}) {
        RuleWorld world(
            [phase](TestWorld& plan) {
                playerElderWorld(plan);
                const std::array<std::uint32_t, 5> citizens = {5000, 4000, 3500, 6000, 9000};
                for (std::size_t t = 0; t < citizens.size(); ++t) {
                    plan.townAt(t).market()->setCountValue(citizens[t]);
                }
                Town& town = plan.townAt(kNorthTown);
                auto battle = Core::makeRef<Database::TownBattle>();
                battle->initialize(&town, nullptr, {}, 100, 100, false);
                battle->setState(phase);
                town.setTownBattle(battle.get());
            },
            RuleWorld::kNoRunAhead);
        // A war pirate already raids the most populous harbour outside the region.
        world.run([](Server::ServerData& server, World& w) {
            Server::DbAccess::createRoamingPirate(server, &RuleWorld::town(w, kNorthTown),
                                                  &RuleWorld::town(w, kSouthTown), 21);
        });
        const std::uint32_t id = addTask(world, 21, 6, 0, 10240);
        const std::uint32_t start = world.look([](Server::ServerData&, World& w) { return w.worldTime(); });
        const auto look = [&](std::uint32_t stage, std::uint32_t due) {
            world.run([&](Server::ServerData& server, World& w) {
                Task& task = taskWithId(w, id);
                runTask(server, w, task);
                EXPECT_EQ(task.stage, stage);
                EXPECT_EQ(task.dueTime(), due);
            });
            world.harness().runPasses(1);
        };
        look(kAwaiting, start + 1024);
        EXPECT_EQ(world.look([](Server::ServerData&, World& w) { return warRaids(w); }),
                  (std::vector<WarRaid>{{kSouthSite, false}}));
        look(kAwaiting, start + 10240);
        EXPECT_EQ(world.look([](Server::ServerData&, World& w) { return warRaids(w); }),
                  (std::vector<WarRaid>{{0, false}, {1, false}, {2, false}, {kSouthSite, false}}))
            << "towns 0, 1 and 2 are next";
        look(kCoolingDown, start + 10240 + 51200);
        world.run([&](Server::ServerData&, World& w) {
            EXPECT_EQ(lastLine(w).kind, 57);
            EXPECT_EQ(lastLine(w).extra, 6);
            EXPECT_EQ(RuleWorld::town(w, kNorthTown).townBattle->mode(), phase <= 2 ? 2u : 1u) << "phase " << phase;
            EXPECT_EQ(warRaids(w).size(), 4u);
            for (const WarRaid& raid : warRaids(w)) {
                EXPECT_TRUE(raid.ending) << "the raid on town " << int{raid.target};
            }
        });
        EXPECT_TRUE(world.clientAgrees());
    }
}

} // namespace
