// The convoy orders: leaving port (load, frozen harbours, blockades), the one order rule, the
// interception test of a chase, and sharing crews out over a convoy's ships.
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/Route.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Fleet/ConvoySendActions.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using Database::SeaMapCell;
using Server::DbAccess::canInterceptConvoy;
using Server::DbAccess::leavePort;
using Server::DbAccess::sendConvoyTo;

// Activity states and order modes as the rules name them.
constexpr std::uint32_t kArrived = 0;
constexpr std::uint32_t kRepairing = 1;
constexpr std::uint32_t kTrading = 2;
constexpr std::uint32_t kIdle = 3;
constexpr std::uint32_t kWaiting = 4;
constexpr std::uint32_t kRepairingAtSea = 9;
constexpr std::uint32_t kInBattle = 10;
constexpr std::uint32_t kFrozenHarbour = Database::Town::kStatusKind2;

// Builds two towns and three convoys in a fixed order, which the index-based accessors below rely
// on. Trader 0, the player, owns convoy 0 lying in town 0 and convoy 1 at sea at (20,20). Trader
// 1, the pirate, owns convoy 2, also in town 0. So atSea() serves as a blockader of inPort()'s own
// owner and pirate() as one of another owner.
class ConvoyOrdersTest : public ServerTest::ServerFixture {
protected:
    ConvoyOrdersTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_world.town({.cell = SeaMapCell{10, 10}})
            .town({.cell = SeaMapCell{40, 12}})
            .trader({.home = 0, .player = true, .money = 1000})
            .trader({.kind = Database::Trader::kFirstPirateKind})
            .convoy({.owner = 0, .town = 0, .cargo = true, .ships = 2})
            .convoy({.owner = 0, .cell = {20, 20}, .cargo = true, .ships = 1})
            .convoy({.owner = 1, .town = 0, .cargo = true, .ships = 1});
    }
    // The queues are emptied before the world's contents go, so no queued entry outlasts the
    // convoys and towns it was made for. The server comes from the base class and is destroyed
    // after m_world and m_singletons, so leaving this to the member destructors would reverse that
    // order.
    ~ConvoyOrdersTest() override
    {
        m_server.sendQueue().clear();
        m_server.eventQueue().clear();
        m_world.world().destroyContents();
    }

    Database::Town& town(std::size_t i) { return m_world.townAt(i); }
    Database::Convoy& inPort() { return m_world.convoyAt(0); }
    Database::Convoy& atSea() { return m_world.convoyAt(1); }
    Database::Convoy& pirate() { return m_world.convoyAt(2); }
    std::size_t pending() { return m_server.sendQueue().pendingCount(); }
    // The server's map: no river bars a chaser here.
    const Shared::NavMap& navMap() { return m_server.context().navMap(); }

    // A route follower at the cell; without a speed (a mover's own, before any is set) at rest.
    static void placeMover(Database::Mover& mover, SeaMapCell cell, float speed)
    {
        mover.setPosition(cell.x, cell.y, cell);
        if (speed > 0.0f) {
            mover.setSpeed(speed);
        }
    }
    static void sailMover(Database::Mover& mover, SeaMapCell to)
    {
        // The route holds just the destination. The start of the leg is the mover's own position,
        // so placeMover has to come first.
        auto route = Core::makeRef<Database::Route>();
        route->points().push_back(to);
        mover.setRoute(route.get(), false);
    }
    static void load(Database::Convoy& convoy, std::uint32_t capacity, std::uint32_t total)
    {
        // Clearing first keeps goods of an earlier load out of the total. The capacity must not be
        // zero where a test works out the load as total * 100 / capacity.
        convoy.cargo()->clear();
        convoy.cargo()->setCapacity(capacity);
        convoy.cargo()->setGoods(3, total, 10.0f);
    }
    // Under way towards the cell.
    static void sail(Database::Convoy& convoy, SeaMapCell to) { sailMover(convoy.mover(), to); }

    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_world;
};

TEST_F(ConvoyOrdersTest, LeavingPortWaitsForLoadIceAndBlockadesAndRecordsTheLoad)
{
    // Both blockade kinds put a convoy in the same place of the town's data. What differs is the
    // owner: the pirate's convoy for BlockadedByOther, the player's second convoy for
    // BlockadedByOwn.
    enum class Port { Free, Frozen, BlockadedByOther, BlockadedByOwn };
    struct Case {
        const char* what;
        Port port;
        std::uint32_t capacity;
        std::uint32_t total;
        std::uint32_t before;
        bool left;
        std::uint32_t after;
    };
    // Load alone decides the first three rows: 50 of 200 and 50 of 50 may sail, 20 of 10 may not,
    // so the limit is passed only above the capacity. In the frozen rows the mode before decides
    // the mode after: arrived and trading turn into waiting, while repairing and idle stay as they
    // were.
    const Case cases[] = {
        {"a free port", Port::Free, 200, 50, kArrived, true, kIdle},
        {"a full hold still sails", Port::Free, 50, 50, kTrading, true, kIdle},
        {"an overloaded convoy stays as it is", Port::Free, 10, 20, kArrived, false, kArrived},
        {"a frozen harbour: arrived, it waits", Port::Frozen, 200, 50, kArrived, false, kWaiting},
        {"a frozen harbour: trading, it waits", Port::Frozen, 200, 50, kTrading, false, kWaiting},
        {"a frozen harbour keeps a repair going", Port::Frozen, 200, 50, kRepairing, false, kRepairing},
        {"a frozen harbour leaves an idle convoy idle", Port::Frozen, 200, 50, kIdle, false, kIdle},
        {"another owner's blockade: it fights its way out", Port::BlockadedByOther, 200, 50, kArrived, true,
         kInBattle},
        {"its own owner's blockade lets it out", Port::BlockadedByOwn, 200, 50, kArrived, true, kIdle},
    };
    // The convoys' owner is at the game: his battle waits for his decision.
    Shared::ClientInfo player;
    player.peerId = 1;
    ASSERT_TRUE(m_server.clients().linkTrader(m_server.clients().add(player), &m_world.traderAt(0)));
    for (const Case& c : cases) {
        // The same convoy serves all the rows, so load, mode, ice and blockade are set anew each
        // time. Otherwise a row would start from the mode the previous one ended in.
        Database::Convoy& convoy = inPort();
        load(convoy, c.capacity, c.total);
        convoy.setMode(c.before);
        town(0).status.flagWord = c.port == Port::Frozen ? kFrozenHarbour : 0;
        // The blockade is written straight into the town's data and not ordered through an action,
        // so the queue count below covers just what leavePort adds.
        town(0).dataPart->blockade = c.port == Port::BlockadedByOther ? &pirate()
                                     : c.port == Port::BlockadedByOwn ? &atSea()
                                                                      : nullptr;
        // Read before the call, because a successful departure writes this slot. A refused one
        // must leave the value of the last departure in place.
        const std::uint8_t newestLoad = convoy.loadHistory()[0];

        EXPECT_EQ(leavePort(m_server, convoy), c.left) << c.what;
        EXPECT_EQ(convoy.mode(), c.after) << c.what;
        EXPECT_EQ(pending(), c.left ? 1u : 0u) << c.what << ": the move out or the battle is queued only when it leaves";
        // The recorded load is a whole percentage: 50 of 200 gives 25, and 50 of 50 gives 100. The
        // overloaded row would give 200, but it does not leave and so records nothing.
        EXPECT_EQ(convoy.loadHistory()[0], c.left ? c.total * 100 / c.capacity : newestLoad) << c.what;
        // The queued action is dropped and not applied, so the convoy still lies in town 0 for the
        // next row and the count starts from zero again.
        m_server.sendQueue().clear();
    }

    EXPECT_TRUE(leavePort(m_server, atSea())) << "a convoy at sea has left already";
    EXPECT_EQ(pending(), 0u);
}

TEST_F(ConvoyOrdersTest, ARepairedConvoyLeavingPortEndsItsShipsWork)
{
    Database::Convoy& convoy = inPort();
    load(convoy, 100, 0);
    convoy.setMode(kRepairing);
    // A value other than zero on each ship makes the reset by leavePort visible. The port is free
    // and the hold empty, so the repair mode does not keep the convoy in.
    for (const auto& ship : convoy.ships()) {
        ship->setValueQ(4000);
    }
    ASSERT_TRUE(leavePort(m_server, convoy));
    for (const auto& ship : convoy.ships()) {
        EXPECT_EQ(ship->valueQ(), 0u);
    }
    EXPECT_EQ(convoy.loadHistory()[0], 0u) << "an empty hold records 0";
}

TEST_F(ConvoyOrdersTest, AnOrderAtSeaInPortAndUnderWay)
{
    // At sea: the target is the town's cell, and one move is queued.
    Database::Convoy& sea = atSea();
    // The cell (99,99) is a decoy: when a town is given, its cell (40,12) wins. The target is
    // checked before the queue is applied, so the order itself sets it and not the queued move.
    EXPECT_TRUE(sendConvoyTo(m_server, sea, &town(1), SeaMapCell{99, 99}));
    EXPECT_EQ(sea.targetTown(), &town(1));
    EXPECT_EQ(sea.targetCell(), (SeaMapCell{40, 12}));
    EXPECT_EQ(pending(), 1u);
    m_server.sendQueue().clear();

    // Under way: the order replaces the one it had; a convoy repairing at sea takes none.
    sail(sea, SeaMapCell{30, 30});
    // State 7 stands in for a former order. The refused call must leave it alone, and the accepted
    // one below must set it back to 0.
    sea.setState(7);
    sea.setMode(kRepairingAtSea);
    EXPECT_FALSE(sendConvoyTo(m_server, sea, nullptr, SeaMapCell{5, 5}));
    EXPECT_EQ(sea.state(), 7u);
    EXPECT_EQ(pending(), 0u);
    // Only the mode changes between the two calls, which shows that repairing at sea was the
    // reason for the refusal.
    sea.setMode(7);
    EXPECT_TRUE(sendConvoyTo(m_server, sea, nullptr, SeaMapCell{5, 5}));
    EXPECT_EQ(sea.state(), 0u) << "the former order ends";
    EXPECT_EQ(pending(), 1u);
    m_server.sendQueue().clear();

    // In port: a trading order ends and a trading convoy becomes idle on its way out.
    Database::Convoy& port = inPort();
    load(port, 100, 10);
    port.setState(1);
    port.setMode(kTrading);
    EXPECT_TRUE(sendConvoyTo(m_server, port, &town(1), {}));
    EXPECT_EQ(port.state(), 0u);
    EXPECT_EQ(port.mode(), kIdle);

    // A frozen harbour holds it: the order fails and the convoy stays where it is.
    Database::Convoy& frozen = pirate();
    // The ice comes after the trading convoy's order because both convoys lie in town 0, and a
    // frozen harbour would have held that one too.
    town(0).status.flagWord = kFrozenHarbour;
    frozen.setMode(kArrived);
    EXPECT_FALSE(sendConvoyTo(m_server, frozen, &town(1), {}));
    EXPECT_EQ(frozen.location(), &town(0));
    EXPECT_EQ(frozen.mode(), kWaiting);
}

TEST_F(ConvoyOrdersTest, ADefenceConvoyIsReleasedAndABlockaderEndsItsBlockadeBeforeSailing)
{
    load(inPort(), 100, 10);
    // The convoy is made the town's defence directly. The order to sail must undo this, and the
    // result is read once the queue has been applied.
    town(0).setDefenceConvoy(&inPort(), 3);
    ASSERT_TRUE(sendConvoyTo(m_server, inPort(), &town(1), {}));
    m_server.sendQueue().applyAndDiscard();
    EXPECT_EQ(town(0).defenceConvoy, nullptr) << "the town has no defence left";

    Database::Convoy& blockader = pirate();
    // The blockade is entered on the town and in its data part as well, since the check after the
    // order reads the data part. State 4 marks the convoy as being on a blockade order.
    town(0).setBlockade(&blockader, 5);
    town(0).dataPart->blockade = &blockader;
    blockader.setState(4);
    ASSERT_TRUE(sendConvoyTo(m_server, blockader, &town(1), {}));
    EXPECT_EQ(blockader.state(), 0u);
    // The queue was emptied by applyAndDiscard above, so both entries come from this one order.
    // The blockade has to end before the move, or the convoy would sail while the town still names
    // it as blockader.
    EXPECT_EQ(pending(), 2u) << "the end of the blockade, then the move";
    m_server.sendQueue().applyAndDiscard();
    EXPECT_EQ(town(0).dataPart->blockade, nullptr);
    EXPECT_EQ(blockader.targetTown(), &town(1));
}

TEST_F(ConvoyOrdersTest, ApiracyFlagTurnsAnOrderForATownIntoABlockadeOrder)
{
    Database::Convoy& sea = atSea();
    // With this flag set, the kind of target decides the state: a bare cell leaves it at 0, while
    // a town gives 4, the state the blockader carries in the test above.
    sea.setFlags(Database::Convoy::kStateFlag, true);
    ASSERT_TRUE(sendConvoyTo(m_server, sea, nullptr, SeaMapCell{3, 3}));
    EXPECT_EQ(sea.state(), 0u) << "not for a cell";
    ASSERT_TRUE(sendConvoyTo(m_server, sea, &town(1), {}));
    EXPECT_EQ(sea.state(), 4u);
}

TEST_F(ConvoyOrdersTest, ABlockadeCountsOnlyWhenAnotherOwnerHoldsIt)
{
    // The town starts without a blockader, so the first answer comes from an empty pointer and the
    // next two from comparing owners.
    EXPECT_FALSE(Server::DbAccess::isPortBlockaded(inPort()));
    town(0).dataPart->blockade = &atSea();
    EXPECT_FALSE(Server::DbAccess::isPortBlockaded(inPort())) << "its own owner's convoy";
    town(0).dataPart->blockade = &pirate();
    EXPECT_TRUE(Server::DbAccess::isPortBlockaded(inPort()));
    // The pirate's blockade of town 0 is still in place here, so the answer is false because this
    // convoy is in no port.
    EXPECT_FALSE(Server::DbAccess::isPortBlockaded(atSea())) << "at sea no port holds it";
}

TEST_F(ConvoyOrdersTest, OnlyAConvoyLyingSomewhereSetsOutOnARaid)
{
    Server::DbAccess::sendPirateRaid(atSea(), m_server, &town(1));
    EXPECT_EQ(pending(), 0u) << "no base at sea";
    Server::DbAccess::sendPirateRaid(pirate(), m_server, &town(1));
    EXPECT_EQ(pending(), 1u);
    // The raid is queued first, and applying it is what puts the event into the event queue.
    m_server.sendQueue().applyAndDiscard();
    EXPECT_EQ(m_server.eventQueue().size(), 1u) << "the raid runs from the pirate's town";
}

// A target sailing east from (10,10) towards (30,10) at speed 1; the chaser at a cell and speed.
TEST_F(ConvoyOrdersTest, InterceptionNeedsTheChaserAheadAtEqualSpeedsAndMovingAtAll)
{
    // The unequal speeds can be traced too. A chaser at (0,10) with speed 2 closes a gap of 10 by
    // 1 per time unit and meets the target at (20,10), within its leg of 20. One at (20,40) with
    // speed 0.5 needs about 63 units to reach the leg's end, which the target reaches after 20. At
    // speed 1.002 from (5,10), a gap of 5 would take 2500 units to close.
    struct Case {
        const char* what;
        SeaMapCell chaser;
        float speed; // the chaser's; 0: it does not move
        bool moving; // the target sails its leg
        bool meets;
    };
    // At equal speeds both reach a point together only if it is equally far from each. For the
    // chaser at (25,12) that is about 7.6 cells along the leg, near (17.6,10). For one at (10,20),
    // exactly abeam, the distances never match: it stays farther from every point of the leg than
    // the target. The same holds for one behind, so the comparison has to be strict.
    const Case cases[] = {
        {"equal speeds, the chaser ahead on the leg", {25, 12}, 1.0f, true, true},
        {"equal speeds, the chaser behind", {5, 10}, 1.0f, true, false},
        {"equal speeds, the chaser a little behind, abeam", {9, 20}, 1.0f, true, false},
        {"equal speeds, the chaser exactly abeam", {10, 20}, 1.0f, true, false},
        {"nearly equal speeds count as equal", {5, 10}, 1.002f, true, false},
        {"a faster chaser from behind", {0, 10}, 2.0f, true, true},
        {"a slow chaser far off the leg", {20, 40}, 0.5f, true, false},
        {"a target at rest is met by a moving chaser", {50, 50}, 0.3f, false, true},
        {"a chaser at rest meets nobody", {25, 10}, 0.0f, true, false},
        {"nobody moves", {25, 10}, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        // New movers for each row, so that no route or speed is carried over. The target has speed
        // 1 in all rows; without a route it still counts as at rest.
        Database::Mover target;
        Database::Mover chaser;
        placeMover(target, SeaMapCell{10, 10}, 1.0f);
        placeMover(chaser, c.chaser, c.speed);
        if (c.moving) {
            sailMover(target, SeaMapCell{30, 10});
        }
        SeaMapCell meeting{};
        EXPECT_EQ(Server::DbAccess::canInterceptMover(navMap(), target, chaser, false, meeting), c.meets) << c.what;
        // The meeting cell is filled in even when the answer is no. For a sailing target it is the
        // end of the route, not the point where the paths cross: the first row gives (30,10)
        // although the two could meet near (17.6,10).
        EXPECT_EQ(meeting, c.moving ? (SeaMapCell{30, 10}) : (SeaMapCell{10, 10})) << c.what;
    }

    // Convoys go by their movers.
    Database::Convoy& chaser = atSea();
    chaser.mover().setSpeed(2.0f);
    SeaMapCell meeting{};
    EXPECT_TRUE(canInterceptConvoy(navMap(), pirate(), chaser, meeting)) << "the pirate lies in port, at rest";
    EXPECT_EQ(meeting, (SeaMapCell{10, 10}));
}

TEST_F(ConvoyOrdersTest, ATargetWithARouteButNoSpeedIsAtRest)
{
    Database::Mover target;
    Database::Mover chaser;
    // A speed of 0 makes placeMover skip setSpeed, so the target keeps a new mover's own speed.
    // The meeting cell must then be its position and not the end of its route.
    placeMover(target, SeaMapCell{10, 10}, 0.0f);
    placeMover(chaser, SeaMapCell{0, 10}, 1.0f);
    sailMover(target, SeaMapCell{30, 10});
    SeaMapCell meeting{};
    EXPECT_TRUE(Server::DbAccess::canInterceptMover(navMap(), target, chaser, false, meeting))
        << "no division by its speed";
    EXPECT_EQ(meeting, (SeaMapCell{10, 10})) << "met where it lies";
}

// ---- Crews ----

struct ShipPlan {
    // The need is in whole sailors and the crew in thousandths, so a need of 10 is met by a crew
    // of 10000. Mixing the units would make a nearly empty ship look fully manned.
    bool fighting;
    std::uint16_t required; // whole sailors
    std::uint32_t crew;     // thousandths
    std::uint8_t guns = 0;
};

// Keeps the order of the plans, which matters because the crew rules go through the ships in list
// order.
Database::RecordArray<Database::Ship> makeShips(const std::vector<ShipPlan>& plans)
{
    Database::RecordArray<Database::Ship> ships;
    for (const ShipPlan& plan : plans) {
        auto ship = Core::makeRef<Database::Ship>();
        ship->setFlag(plan.fighting);
        ship->setValueS(plan.required);
        ship->setValueR(plan.crew);
        ship->setValueByte(plan.guns);
        ships.push_back(ship);
    }
    return ships;
}

std::vector<std::uint32_t> crews(const Database::RecordArray<Database::Ship>& ships)
{
    std::vector<std::uint32_t> out;
    for (const auto& ship : ships) {
        out.push_back(ship->valueR());
    }
    return out;
}

TEST(ConvoyCrewTest, AnUndermannedFightingShipGetsTheConvoysSailorsFirst)
{
    struct Case {
        const char* what;
        std::vector<ShipPlan> ships;
        std::vector<std::uint32_t> after;
    };
    // Row one has 22 sailors: 10 man the fighting ship and 12 go to the other, below its need of
    // 20. In row two 8 sailors meet needs of 10 and 30, so the shares are 8 * 10 / 40 = 2 and 8 *
    // 30 / 40 = 6. In row three 500 counts as 1 and 1500 as 2, so 3 sailors are shared out and the
    // total rises from 2000 to 3000. The last two rows return early, with no rounding or moving.
    const Case cases[] = {
        {"enough sailors: the fighting ship is manned, the rest go to the others",
         {{true, 10, 2000}, {false, 20, 20000}},
         {10000, 12000}},
        {"too few: the fighting ships share by need, in list order",
         {{true, 10, 0}, {true, 30, 0}, {false, 5, 8000}},
         {2000, 6000, 0}},
        {"sailors count whole, a part counting as one",
         {{true, 3, 500}, {false, 5, 1500}},
         {3000, 0}},
        {"others fill in list order up to their need",
         {{false, 4, 0}, {true, 2, 0}, {false, 4, 9000}},
         {4000, 2000, 3000}},
        {"no fighting ship short: nothing changes",
         {{true, 10, 10000}, {false, 5, 1000}},
         {10000, 1000}},
        {"no fighting ship at all: nothing changes", {{false, 10, 0}, {false, 5, 9000}}, {0, 9000}},
    };
    for (const Case& c : cases) {
        TestSupport::TestWorld world;
        world.trader({});
        Database::Convoy& convoy = world.convoy({}).convoyAt(0);
        // The temporary array lives until the loop ends. The crews are read afterwards from the
        // convoy's own list of ships.
        for (const auto& ship : makeShips(c.ships)) {
            convoy.addShip(ship.get());
        }
        Server::DbAccess::distributeCrew(convoy);
        EXPECT_EQ(crews(convoy.ships()), c.after) << c.what;
        world.world().destroyContents();
    }
}

TEST(ConvoyCrewTest, CrewIsAddedToFightingShipsFirstAndTakenFromTheOthersFirst)
{
    struct Case {
        const char* what;
        bool add;
        std::vector<ShipPlan> ships;
        std::uint32_t amount;
        std::vector<std::uint32_t> after;
        std::uint32_t left;
    };
    // Adding 9000 fills the fighting ship's gap of 6000 and leaves 3000 for the first other ship.
    // Adding 20000 fills gaps of 6000 and 5000, and the last ship takes the remaining 9000 beyond
    // its need of 5. Taking 5000 empties the others of 4000; the last 1000 is split over crews of
    // 6000 and 2000 as 750 and 250, giving 5250 and 1750.
    const Case cases[] = {
        {"added: fighting ship to its need, then the next",
         true,
         {{false, 5, 0}, {true, 10, 4000}, {false, 5, 0}},
         9000,
         {3000, 10000, 0},
         0},
        {"added: the last ship reached takes the rest",
         true,
         {{true, 10, 4000}, {false, 5, 0}, {false, 5, 0}},
         20000,
         {10000, 5000, 9000},
         0},
        {"added to no ships: all is left", true, {}, 700, {}, 700},
        {"taken: the others' whole crews first, then the fighting ships by their crews",
         false,
         {{false, 5, 3000}, {true, 10, 6000}, {true, 10, 2000}, {false, 5, 1000}},
         5000,
         {0, 5250, 1750, 0},
         0},
        {"taken: more than aboard leaves the rest",
         false,
         {{false, 5, 3000}, {true, 10, 6000}},
         20000,
         {0, 0},
         11000},
        {"taken: the others suffice", false, {{true, 10, 6000}, {false, 5, 3000}}, 2000, {6000, 1000}, 0},
    };
    for (const Case& c : cases) {
        const auto ships = makeShips(c.ships);
        // The amount is passed by reference and comes back as what could not be placed or taken.
        // Taking 20000 from 9000 aboard leaves 11000.
        std::uint32_t amount = c.amount;
        if (c.add) {
            Server::DbAccess::addCrew(ships, amount);
        } else {
            Server::DbAccess::removeCrew(ships, amount);
        }
        EXPECT_EQ(crews(ships), c.after) << c.what;
        EXPECT_EQ(amount, c.left) << c.what;
    }
}

TEST(ConvoyCrewTest, GunsAndThePiracyFlagFollowTheFightingShips)
{
    TestSupport::TestWorld world;
    world.trader({.player = true}).trader({.kind = Database::Trader::kFirstPirateKind});
    Database::Convoy& player = world.convoy({.owner = 0}).convoyAt(0);
    Database::Convoy& pirate = world.convoy({.owner = 1}).convoyAt(1);
    // The fighting ships carry 4 and 3 guns, which makes the expected 7; the 6 guns of the other
    // ship do not count. The array and the convoy share the same ships, so clearing the flags
    // through the array further down changes the convoy as well.
    const auto ships = makeShips({{true, 5, 0, 4}, {false, 5, 0, 6}, {true, 5, 0, 3}});
    for (const auto& ship : ships) {
        player.addShip(ship.get());
    }
    EXPECT_EQ(Server::DbAccess::fightingGuns(player), 7u);

    player.setFlags(Database::Convoy::kStateFlag, true);
    Server::DbAccess::updateFightingFlag(player);
    EXPECT_NE(player.flagWord() & Database::Convoy::kStateFlag, 0) << "it still has fighting ships";
    ships[0]->setFlag(false);
    ships[2]->setFlag(false);
    Server::DbAccess::updateFightingFlag(player);
    EXPECT_EQ(player.flagWord() & Database::Convoy::kStateFlag, 0);
    EXPECT_EQ(Server::DbAccess::fightingGuns(player), 0u);

    // The pirate's convoy has no ships at all, so it has no fighting ship either and would lose
    // the flag if it were a player's.
    pirate.setFlags(Database::Convoy::kStateFlag, true);
    Server::DbAccess::updateFightingFlag(pirate);
    EXPECT_NE(pirate.flagWord() & Database::Convoy::kStateFlag, 0) << "only a player's convoy loses it";
    world.world().destroyContents();
}

TEST_F(ConvoyOrdersTest, ANewConvoyNeedsATraderATownAndAShipForEveryType)
{
    // Types and counts are read in pairs, so their lengths must match and a count of zero in any
    // pair rejects the whole request.
    const std::uint8_t types[] = {0, 1};
    const std::uint32_t counts[] = {1, 2};
    const std::uint32_t zero[] = {1, 0};
    Database::Trader& trader = m_world.traderAt(0);
    const std::size_t convoys = trader.convoys.size();
    EXPECT_EQ(Server::DbAccess::createConvoyWithShips(m_server, nullptr, &town(0), 1, types, counts, false), nullptr);
    EXPECT_EQ(Server::DbAccess::createConvoyWithShips(m_server, &trader, nullptr, 1, types, counts, false), nullptr);
    EXPECT_EQ(Server::DbAccess::createConvoyWithShips(m_server, &trader, &town(0), 1, types,
                                                      std::span(counts).first(1), false),
              nullptr)
        << "lists of different lengths";
    EXPECT_EQ(Server::DbAccess::createConvoyWithShips(m_server, &trader, &town(0), 1, types, zero, false), nullptr);
    // These arguments pass all the earlier checks. The request fails later, when no ship can be
    // made, and even then the trader must not be left with an empty convoy.
    EXPECT_EQ(Server::DbAccess::createConvoyWithShips(m_server, &trader, &town(0), 1, types, counts, false), nullptr)
        << "rules without ship types make no ship";
    EXPECT_EQ(trader.convoys.size(), convoys) << "no convoy was made";
}

// ---- On a running server: the client replays every order ----

using TestSupport::RuleWorld;

TEST(ConvoyOrdersWorldTest, OrdersAtSeaInPortAndFromABlockadeLeaveTheClientWithTheServersWorld)
{
    RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
        Database::Convoy& home = *player.convoys.at(0);
        Database::Convoy& sea = *player.convoys.at(1);
        // Room enough in the hold, so that the load check cannot keep the convoy in port.
        home.cargo()->setCapacity(1000);
        EXPECT_TRUE(sendConvoyTo(server, sea, &RuleWorld::town(w, 2), {}));
        EXPECT_TRUE(sendConvoyTo(server, home, &RuleWorld::town(w, 1), {}));
        EXPECT_EQ(home.mode(), kIdle);
    });
    EXPECT_TRUE(world.clientAgrees()) << "at sea and in port";

    world.run([](Server::ServerData& server, Database::World& w) {
        // The convoy is looked up again in each run, since the references taken inside one
        // callback end with it.
        Database::Convoy& merchant = *RuleWorld::trader(w, RuleWorld::Role::Merchant).convoys.at(0);
        Server::queueAction(server, new Server::ServerActionConvoyBlockade(server, &merchant, &RuleWorld::town(w, 1), 5,
                                                                           false));
    });
    EXPECT_TRUE(world.clientAgrees()) << "a blockade begun";
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Convoy& merchant = *RuleWorld::trader(w, RuleWorld::Role::Merchant).convoys.at(0);
        // A failed ASSERT leaves just this callback, not the test, so the checks after the run
        // would still be carried out.
        ASSERT_EQ(RuleWorld::town(w, 1).dataPart->blockade, &merchant);
        EXPECT_TRUE(sendConvoyTo(server, merchant, &RuleWorld::town(w, 0), {}));
    });
    EXPECT_TRUE(world.clientAgrees()) << "the blockader ordered away";

    // What the client read last: the blockade's end, then the move.
    std::vector<std::uint8_t> types;
    // Collects the types in the order the client read them, so a position in the list tells which
    // action came later.
    for (const auto& action : world.harness().client().actionsRead()) {
        types.push_back(action.type);
    }
    // Both searches start at the end, because earlier orders in this test queued moves too. With a
    // list ending in 19, 12 the move is 0 steps from the end and the blockade 1, so the smaller
    // distance is the later action.
    const auto blockade = std::find(types.rbegin(), types.rend(), std::uint8_t{19});
    const auto move = std::find(types.rbegin(), types.rend(), std::uint8_t{12});
    // Both must be found before the distances are compared; a search that ran to rend() would give
    // a distance that means nothing.
    ASSERT_NE(blockade, types.rend());
    ASSERT_NE(move, types.rend());
    EXPECT_LT(move - types.rbegin(), blockade - types.rbegin()) << "the move comes after the blockade's end";
    // The order of the actions is not enough on its own: the server's town must also have let go
    // of its blockader.
    world.run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(RuleWorld::town(w, 1).dataPart->blockade, nullptr);
    });
}

} // namespace
