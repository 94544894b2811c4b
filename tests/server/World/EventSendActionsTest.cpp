// The send actions that create stored events: each new record is scheduled on the server by its
// kind, with the due steps and values the server works out, and the clients end with the same
// records.
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "database/Events/EventTownMenace.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Events/EventWorldResearch.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "server/Engine/SendActionQueue.h"
#include "server/Fleet/ConvoyRequests.h"
#include "server/World/EventSendActions.h"
#include "support/RuleWorld.h"
#include "support/SeaMapWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <memory>
#include <optional>
#include <utility>

namespace {

using TestSupport::RuleWorld;

// 400 * 256 + 17 = 102417. The odd 17 keeps the step off a multiple of 256, so a due step counted
// from a rounded-down time (102400) would not pass for one counted from now.
constexpr std::uint32_t kNow = 400 * 256 + 17;

// Runs single send actions against a small real world with one market town, one player trader and
// one convoy with cargo, which is why the tests reach for index 0. Expected random values come
// from a copy of the server's generator, so the copy must be taken before the action is
// constructed, and the test must repeat the server's draws in the same order.
class EventSendActionsTest : public ServerTest::ServerFixture {
protected:
    EventSendActionsTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        auto world = std::make_shared<Database::WorldOwner>(TestSupport::TestWorld()
                                                                .time(kNow)
                                                                .town({.market = true})
                                                                .trader({.home = 0, .player = true})
                                                                .convoy({.owner = 0, .town = 0, .cargo = true, .ships = 1})
                                                                .build());
        // The shared pointer keeps the lambda copyable and lets its const call operator move the
        // world out. The creator can therefore hand over this world once; a second createWorld
        // would get a moved-from owner.
        m_server.simulation().setWorldCreator(
            [world](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return std::move(*world); });
        m_server.simulation().createWorld(kNow, {});
        m_server.eventQueue().clear(); // the world's own events are not under test
    }
    ~EventSendActionsTest() override
    {
        // Both queues are emptied while the world still exists, because the actions are built on
        // its towns, convoys and hideouts.
        m_server.sendQueue().clear();
        m_server.eventQueue().clear();
        m_server.simulation().dropWorld();
    }

    Database::World& world() { return *m_server.simulation().world(); }

    // Applies the action as the send queue does and gives the due steps of the events it scheduled
    // (the queue is emptied first).
    std::vector<std::uint32_t> scheduled(Shared::Sv2ClAction* action)
    {
        m_server.eventQueue().clear();
        m_server.sendQueue().push(action);
        flush();
        std::vector<std::uint32_t> due;
        // A list rather than a single step lets a test tell "no event" (empty) from an event due
        // at step 0, and shows up an action that schedules twice.
        m_server.eventQueue().forEach([&due](const Server::Event& event) { due.push_back(event.dueStep()); });
        return due;
    }

    // As a member, this is set up before the constructor body registers types in its library, and
    // it outlives the destructor body that drops the world.
    TestSupport::FreshSingletons m_singletons;
};

TEST_F(EventSendActionsTest, TownEventsAreScheduledByKind)
{
    struct Row {
        std::uint8_t kind;
        bool scheduled;
    };
    // Kinds 4 and 7 are the counterexamples: the same action with the same due step must leave the
    // event queue empty.
    const Row rows[] = {{2, true}, {3, true}, {4, false}, {5, true}, {6, true}, {21, true}, {7, false}};
    Database::Town& town = *world().towns()[0];
    for (const Row& row : rows) {
        // For town events the caller picks the due step, and it must reach the event unchanged.
        // The rows share one town, but the helper clears the queue first, so events of earlier
        // rows do not count.
        const std::vector<std::uint32_t> due =
            scheduled(new Server::ServerActionEventTownCreate(m_server, &town, row.kind, kNow + 99));
        EXPECT_EQ(due, row.scheduled ? std::vector<std::uint32_t>{kNow + 99} : std::vector<std::uint32_t>{})
            << int{row.kind};
    }
    // The menace took the generator's next number as its seed.
    Core::MT19937 generator = m_server.random();
    auto* menace = new Server::ServerActionEventTownCreate(m_server, &town, Database::EventTownMenace::kKind, kNow);
    // The reference is taken before the action goes to the queue, so the record can still be read
    // after the flush without touching the action again.
    const Core::RefPtr<Database::Event> record(menace->event());
    scheduled(menace);
    EXPECT_EQ(static_cast<Database::EventTownMenace&>(*record).value, generator.nextUInt32());
}

TEST_F(EventSendActionsTest, WorldEventsAreDueByKind)
{
    Core::MT19937 generator = m_server.random();
    // The server works out this due step itself: 10240 + draw % 7680 puts it 10240 to 17919 steps
    // from now. The generator here is a separate copy, so the order in which the macro's arguments
    // are evaluated does not matter.
    EXPECT_EQ(scheduled(new Server::ServerActionEventWorldCreate(m_server, &world(), 15)),
              std::vector<std::uint32_t>{kNow + 10240 + generator.nextUInt32() % 7680});

    // The research record must take the index current in the world, so a value other than zero is
    // set to make the copy visible. Its delay is a fixed 320 steps with no random part.
    world().research().currentIndex = 6;
    auto* research = new Server::ServerActionEventWorldCreate(m_server, &world(), 16);
    const Core::RefPtr<Database::Event> record(research->event());
    EXPECT_EQ(scheduled(research), std::vector<std::uint32_t>{kNow + 320});
    EXPECT_EQ(static_cast<Database::EventWorldResearch&>(*record).value, 6);

    // Counted here because the two actions above may already have stored records; only the
    // difference matters.
    const std::size_t stored = world().worldEvents().size();
    EXPECT_TRUE(scheduled(new Server::ServerActionEventWorldCreate(m_server, &world(), 9)).empty());
    // Step 0 is the answer for a kind that has no due step.
    EXPECT_EQ(Server::ServerActionEventWorldCreate::dueStepOf(m_server.context(), 9), 0u);
    EXPECT_EQ(world().worldEvents().size(), stored) << "no record of another kind";
}

TEST_F(EventSendActionsTest, AnExpeditionsRegionLengthAndReturn)
{
    Shared::DataMgr& rules = *m_rules;
    // The reach of a port. The first row lies 15 across and 20 down from port 0, and the root of
    // 225 + 400 is exactly 25, so the limit itself still counts as within reach.
    rules.regions.explorationDist = 25;
    rules.regions.defaultDuration = 17;
    rules.regions.ports.resize(2);
    rules.regions.ports[0] = {.posX = 100, .posY = 100, .distance = 30, .region = 2};
    rules.regions.ports[1] = {.posX = 200, .posY = 40, .distance = 44, .region = 4};
    Database::Convoy& convoy = *world().traders()[0]->convoys[0];
    // Goods 8, 15 and 16 add up to 50 + 30 + 20 = 100 of 400, which gives 25 percent. Counting
    // good 3 as well would give 100 percent, so the mix shows that it is left out.
    convoy.cargo()->setCapacity(400);
    convoy.cargo()->setGoods(8, 50, 1.0f);
    convoy.cargo()->setGoods(15, 30, 1.0f);
    convoy.cargo()->setGoods(16, 20, 1.0f);
    convoy.cargo()->setGoods(3, 300, 1.0f); // not an expedition good

    struct Row {
        const char* what;
        Database::SeaMapCell target;
        std::uint8_t region;
        std::optional<Database::SeaMapCell> kept{}; // the expedition target the convoy keeps
    };
    // In the last row the cell sailed for, (0, 120), is out of reach of both ports and would give
    // 255. Region 4 can come only from the kept target (210, 50), about 14 cells from the second
    // port.
    const Row rows[] = {
        {"within the first port's reach", {115, 120}, 2}, // 25 exactly
        {"within the second's", {210, 50}, 4},
        {"beyond every port", {150, 150}, 255},
        {"the kept target, not the cell sailed for", {0, 120}, 4, Database::SeaMapCell{210, 50}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        convoy.setTargetPosition(row.target);
        // Zero stands for no kept target. It is written on every row because the rows share one
        // convoy.
        convoy.setValueL(row.kept ? Server::DbAccess::packExpeditionTarget(row.kept->x, row.kept->y) : 0);
        // Copied afresh for each row, since the action of the row before has moved the server's
        // generator on.
        Core::MT19937 generator = m_server.random();
        auto* action = new Server::ServerActionEventExpeditionCreate(m_server, &convoy, &world());
        const Core::RefPtr<Database::EventWorldExpedition> expedition(action->expedition());
        const std::vector<std::uint32_t> due = scheduled(action);
        // Within reach of a port, the length is that port's distance and costs no draw.
        std::uint32_t length = row.region == 2 ? 30 : 44;
        if (row.region == 255) {
            // Beyond every port the length is drawn, from 17 to 34. This draw comes before the one
            // for the return step; swapping them would break both expectations.
            length = 17 + generator.nextUInt32() % 18;
            EXPECT_GE(length, 17u);
            EXPECT_LE(length, 34u);
        }
        // The return falls between 0.9 and 1.1 times length * 256 steps. For length 30 that is
        // (69120 + 0..15359) / 10, so 6912 to 8447 steps around 7680. The division comes last,
        // after the sum, and drops the remainder.
        const std::uint32_t back = kNow + (length * 2304 + generator.nextUInt32() % (length * 512)) / 10;
        EXPECT_EQ(due, std::vector<std::uint32_t>{back});
        EXPECT_EQ(expedition->secondByte(), row.region);
        EXPECT_EQ(expedition->firstByte(), length);
        EXPECT_EQ(expedition->value(), 100 * 100 / 400) << "the expedition goods fill a quarter";
    }
}

TEST_F(EventSendActionsTest, AnElderEventIsNeverDueAfterItsDeadline)
{
    // The deadline, the last argument, lies 400 steps before the due step. The due step stands,
    // and the record's waitingStep is raised to match it.
    auto* late = new Server::ServerActionEventEldermanEventCreate(m_server, &world(), kNow + 500, 3, 77, kNow + 100);
    const Core::RefPtr<Database::EventWorldEldermanEvent> event(late->event());
    EXPECT_EQ(scheduled(late), std::vector<std::uint32_t>{kNow + 500});
    EXPECT_EQ(event->waitingStep, kNow + 500) << "a deadline before the due step moves to it";
}

TEST_F(EventSendActionsTest, AHideoutPassesToItsTraderUnderTheNextPirateNameAtAFreeSite)
{
    m_rules->hideoutSites.resize(3);
    for (std::size_t i = 0; i < 3; ++i) {
        m_rules->hideoutSites[i].mapX = static_cast<std::int16_t>(10 * i + 5);
        m_rules->hideoutSites[i].mapY = 7;
    }
    Database::World& w = world();
    Database::Trader& pirate = *w.traders()[0];
    std::vector<Core::RefPtr<Database::Hideout>> hideouts;
    // With sites 0 and 2 held, site 1 is the single possible result, so the check does not depend
    // on a random choice.
    for (std::uint8_t site : {0, 2}) {
        auto hideout = Core::makeRef<Database::Hideout>();
        hideout->attachData(&w, site, Core::makeRef<Database::HideoutData>().get());
        w.pirates().hideouts.push_back(hideout);
        hideouts.push_back(hideout);
    }
    hideouts[0]->setResidentTrader(&pirate, 0);
    w.pirates().value = 6;

    // The site and the name are settled when the action is created. The counter has therefore
    // already moved on before anything is queued, while the trader's kind is checked after the
    // flush.
    Server::ServerActionHideoutTransfer* transfer = Server::ServerActionHideoutTransfer::create(m_server, *hideouts[0]);
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(transfer->site(), 1) << "the one free site";
    EXPECT_EQ(transfer->name().region, 8);
    EXPECT_EQ(transfer->name().firstName, 255);
    EXPECT_EQ(transfer->name().familyName, 6) << "the world's next pirate name";
    EXPECT_EQ(w.pirates().value, 0u) << "without pirate names the counter starts again";
    m_server.sendQueue().push(transfer);
    flush();
    EXPECT_EQ(pirate.kind, Database::Trader::kFirstPirateKind) << "the trader founded a clan";

    // Every site taken: no transfer, and the names do not move on.
    w.pirates().value = 3;
    auto third = Core::makeRef<Database::Hideout>();
    third->attachData(&w, 1, Core::makeRef<Database::HideoutData>().get());
    w.pirates().hideouts.push_back(third);
    EXPECT_EQ(Server::ServerActionHideoutTransfer::create(m_server, *hideouts[1]), nullptr);
    // A failed create must leave the counter alone, or a name would be used up without a transfer.
    EXPECT_EQ(w.pirates().value, 3u);
}

TEST_F(EventSendActionsTest, ANewHideoutGoesToAFreeSiteOnWaterElseAnywhereOnWater)
{
    // Open water but for a rock on the middle site.
    std::vector<std::string> rows = TestSupport::SeaMapWorld::openSea(40, 12);
    // Rows are indexed by y first, so this is the cell x = 15, y = 7.
    rows[7][15] = '#';
    const auto map = Core::makeRef<Shared::NavMapCreator>();
    TestSupport::SeaMapWorld::draw(*map, rows);
    m_server.setNavMap(map.get());
    ASSERT_FALSE(map->isWaterCell(15, 7));

    m_rules->hideoutSites = {{5, 7, "a"}, {15, 7, "b"}, {25, 7, "c"}};
    Database::World& w = world();
    auto hideoutAt = [&w](std::uint8_t site, Database::SeaMapCell cell) {
        auto hideout = Core::makeRef<Database::Hideout>();
        hideout->attachData(&w, site, Core::makeRef<Database::HideoutData>().get());
        // The node's position is set apart from the site index, because a site can be taken in
        // either way: by a hideout holding its index or by one standing on its cell.
        hideout->mapNode.setPosition(cell.x, cell.y, cell);
        w.pirates().hideouts.push_back(hideout);
    };
    hideoutAt(0, {5, 7});
    hideoutAt(Database::Hideout::kNoIndex, {25, 7}); // stands on the last site without holding it
    // Sites 0 and 2 are both ruled out, so each draw must land at the middle one. Repeating it
    // gives a wrongly offered site several chances to show up.
    for (int draw = 0; draw < 5; ++draw) {
        Shared::MapPoint site;
        Server::DbAccess::randomHideoutSite(m_server.context(), w, site);
        EXPECT_TRUE(map->isWater(site)) << "the rock moves to the nearest water";
        EXPECT_LE(std::abs(site.x - 15), 1);
        EXPECT_LE(std::abs(site.y - 7), 1);
    }

    // This hideout holds site 1 by index while standing elsewhere, at (3, 3). The index alone is
    // enough to take the site, which leaves none free.
    hideoutAt(1, {3, 3});
    Shared::MapPoint anywhere;
    Server::DbAccess::randomHideoutSite(m_server.context(), w, anywhere);
    EXPECT_TRUE(map->isWater(anywhere)) << "every site taken: a random water cell";
}

TEST(EventSendActionsRuleWorldTest, TheClientsGetEveryNewRecord)
{
    using Queue = std::function<void(Server::ServerData&, Database::World&)>;
    const std::pair<const char*, Queue> rows[] = {
        {"town events",
         [](Server::ServerData& server, Database::World& w) {
             // The same five kinds that the fixture test above expects to be scheduled.
             for (std::uint8_t kind : {2, 3, 5, 6, 21}) {
                 queueAction(server, new Server::ServerActionEventTownCreate(server, &RuleWorld::town(w, 1), kind,
                                                                             w.worldTime() + 512));
             }
         }},
        {"world events",
         [](Server::ServerData& server, Database::World& w) {
             queueAction(server, new Server::ServerActionEventWorldCreate(server, &w, 15));
             queueAction(server, new Server::ServerActionEventWorldCreate(server, &w, 16));
         }},
        {"an elder event",
         [](Server::ServerData& server, Database::World& w) {
             queueAction(server, new Server::ServerActionEventEldermanEventCreate(server, &w, w.worldTime() + 900, 2,
                                                                                  5, w.worldTime() + 2000));
         }},
        {"an expedition",
         [](Server::ServerData& server, Database::World& w) {
             Database::Convoy& convoy = *RuleWorld::trader(w, RuleWorld::Role::Player).convoys[1];
             queueAction(server, new Server::ServerActionEventExpeditionCreate(server, &convoy, &w));
         }},
        {"a hideout",
         [](Server::ServerData& server, Database::World& w) {
             auto* hideout = new Server::ServerActionHideoutCreate(server);
             hideout->set(&w, 0, {40, 30});
             queueAction(server, hideout);
         }},
    };
    // One world serves all rows, so each comparison also covers the records left by earlier rows,
    // and a mismatch from one row can show again in those after it.
    RuleWorld world;
    for (const auto& [what, queue] : rows) {
        world.run(queue);
        EXPECT_TRUE(world.clientAgrees()) << what;
    }
}

TEST(EventSendActionsRuleWorldTest, TheClientsSeeAHideoutPassToItsTrader)
{
    // The hideout is part of the plan, so it and its resident are in place before the transfer is
    // queued in the run below.
    RuleWorld world([](TestSupport::TestWorld& plan) {
        Database::World& w = plan.world();
        auto hideout = Core::makeRef<Database::Hideout>();
        hideout->attachData(&w, 0, Core::makeRef<Database::HideoutData>().get());
        hideout->setResidentTrader(&plan.traderAt(2), 0);
        w.pirates().hideouts.push_back(hideout);
    });
    world.run([](Server::ServerData& server, Database::World& w) {
        Server::ServerActionHideoutTransfer* transfer =
            Server::ServerActionHideoutTransfer::create(server, *w.pirates().hideouts.at(0));
        // A failed ASSERT leaves only this lambda, not the test, so the comparison after the run
        // is still made.
        ASSERT_NE(transfer, nullptr) << "the data set has free hideout sites";
        queueAction(server, transfer);
    });
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
