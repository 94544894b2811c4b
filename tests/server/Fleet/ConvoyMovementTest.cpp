// A step at sea: storm areas, the wear ships take, the emergency stop of a nearly wrecked player
// convoy, the way round a storm, what a convoy does when its route ends, and the order of the
// work; then a run of days on a running server whose client must keep the server's world.
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Mover.h"
#include "database/SeaMap/Route.h"
#include "database/SeaMap/Storm.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Fleet/ConvoyMovement.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Players/MessageActions.h"
#include "server/Trade/MarketTrade.h"
#include "server/World/AiEvents.h"
#include "server/World/EventRules.h"
#include "server/World/FlotsamActions.h"
#include "server/World/ServerSeaMap.h"
#include "server/World/WorldRules.h"
#include "server/World/WorldWeather.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/Map/NavMapCreator.h"
#include "shared/Map/ReadBitmap24.h"
#include "shared/Map/SeaMapIndex.h"
#include "support/ActionQueueDoubles.h"
#include "support/DataSetTownMaps.h"
#include "support/RuleWorld.h"
#include "support/SeaMapWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Database::SeaMapCell;
using Shared::Sv2ClActionType;
using Type = Sv2ClActionType;

// The wear constants hold for this maximum of 400 hit points, and a calm step wears a quarter of a
// storm step: 204 / 4 = 51. Changing kMaxHp means working out both anew, because the tests below
// compare exact sums.
constexpr std::uint32_t kMaxHp = 400; // a storm step wears 204, a calm one 51
constexpr std::uint16_t kStormWear = 204;
constexpr std::uint16_t kCalmWear = 51;
constexpr std::uint32_t kFrozenHarbour = Database::Town::kStatusKind2;
// The rows between which an expedition convoy may leave the map. The arrival cases use row 50 as
// inside and kBandMax + 1 = 61 as outside.
constexpr std::uint8_t kBandMin = 40;
constexpr std::uint8_t kBandMax = 60;

// Callers pass the result on as a raw pointer from a temporary, so the route lives past that
// statement only through the reference its new holder keeps.
Core::RefPtr<Database::Route> routeOf(std::initializer_list<SeaMapCell> points)
{
    auto route = Core::makeRef<Database::Route>();
    for (const SeaMapCell point : points) {
        route->points().push_back(point);
    }
    return route;
}

// An open sea of 100 by 100 cells with three towns, a player (convoy 0, at home in town 0) and a
// merchant (convoy 1), both convoys at sea with one sound ship of 400 hit points.
class ConvoyMovementTest : public ServerTest::ServerFixture {
protected:
    // The order matters: types, map and rules stand before the world is built, and the sea map is
    // initialized last, because it is handed the finished world with both convoys in it.
    ConvoyMovementTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        TestSupport::SeaMapWorld::draw(*m_nav, TestSupport::SeaMapWorld::openSea(100, 100));
        m_server.setNavMap(m_nav.get());
        m_rules->towns.resize(4);
        m_rules->shipTypes.resize(1);
        m_rules->shipTypes[0].maxHp = kMaxHp;
        m_rules->seaMapMovement.expeditionYMin = kBandMin;
        m_rules->seaMapMovement.expeditionYMax = kBandMax;
        // The tests address these by the order of the calls: town(1) is the one at (40, 12),
        // convoy(0) is the player's and convoy(1) the merchant's.
        m_world.town({.cell = SeaMapCell{10, 10}})
            .town({.cell = SeaMapCell{40, 12}})
            .town({.cell = SeaMapCell{60, 30}})
            .trader({.home = 0, .player = true})
            .trader({.kind = Database::Trader::kComputerMerchant, .home = 1})
            .convoy({.owner = 0, .cell = {20, 20}, .cargo = true, .ships = 1})
            .convoy({.owner = 1, .cell = {30, 20}, .cargo = true, .ships = 1});
        // Both ships start with a whole hull, so a test that does not touch the hit points sees
        // neither the warning nor the emergency stop.
        for (const std::size_t c : {0u, 1u}) {
            Database::Ship& ship = *convoy(c).ships().at(0);
            ship.setMaximumHitPoints(kMaxHp);
            ship.setHitPoints(kMaxHp);
        }
        seaMap().initialize(m_server, &m_world.world());
    }
    // The server belongs to the base fixture and outlives the members of this class. Its queues
    // and its sea map are therefore emptied while the world still exists, and the world's contents
    // go last.
    ~ConvoyMovementTest() override
    {
        m_server.sendQueue().clear();
        m_server.eventQueue().clear();
        seaMap().clear();
        m_world.world().destroyContents();
    }

    Server::ServerSeaMap& seaMap() { return m_server.seaMap(); }
    Database::Town& town(std::size_t i) { return m_world.townAt(i); }
    Database::Convoy& convoy(std::size_t i) { return m_world.convoyAt(i); }
    Database::Convoy& player() { return convoy(0); }
    Database::Convoy& merchant() { return convoy(1); }
    static Database::Ship& ship(Database::Convoy& c) { return *c.ships().at(0); }

    // The cell's own coordinates serve as the exact position too, so the convoy stands precisely
    // on the cell and distances in the tests can be worked out in whole cells.
    static void placeAt(Database::Convoy& c, SeaMapCell cell)
    {
        c.mover().setPosition(cell.x, cell.y, cell);
        c.mover().resort();
    }
    // A route that ends at the convoy's own cell: it arrives with its next step.
    static void arriveNextStep(Database::Convoy& c)
    {
        // The cell is read at the moment of the call, so placeAt must come first. A convoy moved
        // afterwards would have a route that ends where it no longer is.
        c.mover().setRoute(routeOf({c.mover().cell()}).get(), false);
    }

    // The numbers of the actions queued so far, in the order the clients get them.
    std::vector<Type> queued()
    {
        // Flushing empties the send queue, so a call reports just what was queued since the call
        // before. Tests rely on this to check one step or one case at a time.
        const std::vector<std::uint8_t> stream = flush();
        TestSupport::ReceiveQueue<Sv2ClActionType> reader;
        reader.add<Server::ServerActionMessageUserMessage>();
        reader.deserialize(stream, m_server.translation());
        std::vector<Type> types;
        for (const auto* action = reader.head(); action != nullptr; action = action->next()) {
            types.push_back(static_cast<Type>(action->typeByte()));
        }
        reader.clear();
        return types;
    }
    // Gives kind and due step of the waiting events. Unlike queued(), reading leaves them in the
    // queue, so a test that runs several cases has to clear the event queue itself.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> events()
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        m_server.eventQueue().forEach(
            [&](const Server::Event& event) { out.emplace_back(event.kind(), event.dueStep()); });
        return out;
    }
    // The caller keeps the returned reference, so it can still ask the storm for its flag or its
    // link after a step has taken it off the sea map.
    Core::RefPtr<Database::Storm> addStorm(SeaMapCell cell, std::uint16_t radius)
    {
        auto storm = Core::makeRef<Database::Storm>();
        storm->attach(&m_world.world(), 1.0f, radius);
        storm->mover().setPosition(cell.x, cell.y, cell);
        seaMap().insertNode(storm->mover(), cell);
        return storm;
    }

    // Members are built from top to bottom and destroyed the other way round, so the singletons
    // are there before the map and the world and outlast both.
    TestSupport::FreshSingletons m_singletons;
    Core::RefPtr<Shared::NavMapCreator> m_nav = Core::makeRef<Shared::NavMapCreator>();
    TestSupport::TestWorld m_world;
};

// Wear gathers in a 16-bit counter. When it reaches 32768 a hit point goes and 32768 is taken off
// the counter, but a computer's ship with 19 hit points or fewer loses none and its counter simply
// runs on.
TEST_F(ConvoyMovementTest, AComputersShipWearsOneHitPointAtATimeAndNotAtNineteenOrBelow)
{
    struct Case {
        const char* what;
        std::uint32_t hitPoints;
        std::uint16_t wear;
        bool inStorm;
        std::uint32_t hitPointsAfter;
        std::uint16_t wearAfter;
    };
    // Worked sums: 32717 + 51 = 32768 costs a point and leaves 0; 32760 + 204 = 32964 leaves 196
    // at 20 hit points, but stays 32964 at 19; 65500 + 204 = 65704 wraps to 168.
    const Case cases[] = {
        {"a calm step adds a quarter", 400, 0, false, 400, kCalmWear},
        {"a storm step adds the whole", 400, 0, true, 400, kStormWear},
        {"a full unit costs a hit point", 400, 32768 - kCalmWear, false, 399, 0},
        {"at 20 it still wears", 20, 32760, true, 19, 32760 + kStormWear - 32768},
        {"at 19 it keeps its hit points", 19, 32760, true, 19, 32760 + kStormWear},
        {"the kept wear runs on in 16 bits", 19, 65500, true, 19, static_cast<std::uint16_t>(65500 + kStormWear)},
        {"a wreck loses nothing", 0, 32767, false, 0, 32767 + kCalmWear},
    };
    for (const Case& c : cases) {
        Database::Ship& s = ship(merchant());
        s.setHitPoints(c.hitPoints);
        s.setWear(c.wear);
        // The setters above may have marked changes of their own. Clearing them makes the check of
        // kChangeHitPoints speak for the step alone.
        s.clearChangeBits();
        // For a convoy the remove flag means that it lies in a storm. It is set by hand here in
        // place of a storm on the map.
        merchant().mover().setRemoveFlag(c.inStorm ? 1 : 0);
        Server::DbAccess::moveConvoys(m_server);
        EXPECT_EQ(s.hitPoints(), c.hitPointsAfter) << c.what;
        EXPECT_EQ(s.wear(), c.wearAfter) << c.what;
        EXPECT_EQ((s.changeBits() & Database::Ship::kChangeHitPoints) != 0, c.hitPoints != c.hitPointsAfter) << c.what;
        EXPECT_EQ(merchant().mover().removeFlag(), 0u) << c.what << ": the storm flag is cleared after the step";
    }
    // A computer's ship that loses hit points causes no action to the clients, in none of the
    // cases.
    EXPECT_TRUE(queued().empty());
}

// Walks one ship down through the stages: sound at 399, warned at 38, stopped at 3, and a wreck at
// 0. The floor of 19 that protects a computer's ship does not hold for a player's.
TEST_F(ConvoyMovementTest, APlayersShipWarnsWhenLowAndANearWreckStopsTheConvoyForARepairAtSea)
{
    Database::Ship& s = ship(player());
    // A destination is needed to show that the emergency stop leaves it in place and sends it
    // along with the stop.
    player().setTargetPosition(SeaMapCell{77, 66});
    const auto step = [&](std::uint32_t hitPoints) {
        s.setHitPoints(hitPoints);
        // 32767 + 51 passes 32768, so a step costs exactly one hit point as long as there is one
        // to lose.
        s.setWear(32767);
        Server::DbAccess::moveConvoys(m_server);
    };

    step(400);
    EXPECT_EQ(s.hitPoints(), 399u);
    EXPECT_EQ(player().byteN() & 0x2, 0) << "sound: no warning";
    EXPECT_EQ(player().condition(), 100u);

    // A tenth of 400 is 40, and the ship comes out of this step with 38. The warning is bit 0x2 of
    // byteN; the convoy sails on in mode 7.
    step(39);
    EXPECT_EQ(s.hitPoints(), 38u);
    EXPECT_EQ(player().byteN() & 0x2, 0x2) << "below a tenth: the warning";
    EXPECT_EQ(player().mode(), 7u);
    // The bit stays set, so its value alone could not show a second warning. With the change bits
    // cleared, a renewed write to byteN would be seen.
    player().clearChangeBits();
    step(39);
    EXPECT_EQ(player().changeBits() & Database::Convoy::kChangeByteN, 0u) << "the warning is given once";
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(events().empty());

    // With 3 of 400 hit points left the convoy is stopped: its mode becomes 9, the repair event is
    // queued for step 0, and the clients get the stop before the target position.
    step(4);
    EXPECT_EQ(s.hitPoints(), 3u);
    EXPECT_EQ(player().mode(), 9u) << "repairing at sea";
    EXPECT_EQ(events(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{Server::kConvoyRepairAtSea, 0}}))
        << "the repair at sea is due at once";
    EXPECT_EQ(queued(), (std::vector<Type>{Type::ConvoyStop, Type::ConvoyTargetPos}));
    EXPECT_EQ(player().targetCell(), (SeaMapCell{77, 66})) << "the destination stays stored";

    // A wreck reports the same without going below 0, and the convoy is stopped already.
    step(0);
    EXPECT_EQ(s.hitPoints(), 0u);
    EXPECT_EQ(player().mode(), 9u);
    EXPECT_TRUE(queued().empty());
    // The events were not cleared in between, so a count of 1 means that the wreck added no second
    // repair event to the one from the step before.
    EXPECT_EQ(events().size(), 1u);
}

// byteM is the counter that holds off the next evasion. A step in a storm sets it to 127, a step
// outside takes one off, and it stops at 0.
TEST_F(ConvoyMovementTest, AStepInAStormWearsHarderAndHoldsOffTheNextEvasion)
{
    Database::Convoy& c = merchant();
    c.setState(1);
    ship(c).setWear(0);
    c.mover().setRemoveFlag(1);
    Server::DbAccess::moveConvoys(m_server);
    EXPECT_EQ(c.byteM(), 127u);
    EXPECT_EQ(ship(c).wear(), kStormWear);

    // Three calm steps: 127 - 3 = 124 for the counter, and 204 + 3 * 51 = 357 for the wear.
    for (int step = 0; step < 3; ++step) {
        Server::DbAccess::moveConvoys(m_server);
    }
    EXPECT_EQ(c.byteM(), 124u) << "outside storms the counter runs down";
    EXPECT_EQ(ship(c).wear(), kStormWear + 3 * kCalmWear);

    // Starting from 0 checks the floor: counting down further would wrap an unsigned byte round to
    // a high value and block evasion for a long time.
    c.setByteM(0);
    Server::DbAccess::moveConvoys(m_server);
    EXPECT_EQ(c.byteM(), 0u) << "not below 0";
}

// Both things fall into the same step: the route ends and the storm flag is set. The arrival takes
// precedence, so the storm leaves no wear and does not start the counter, yet its flag is still
// cleared.
TEST_F(ConvoyMovementTest, AConvoyArrivingAsAStormReachesItIsHandledByTheArrival)
{
    Database::Convoy& c = merchant();
    c.setState(1);
    // The convoy has to stand on the town's own cell, because that is where the arrival finds a
    // harbour to enter.
    placeAt(c, town(1).mapNode.cell());
    c.setTargetTown(&town(1));
    arriveNextStep(c);
    ship(c).setWear(0);
    c.mover().setRemoveFlag(1);
    Server::DbAccess::moveConvoys(m_server);
    EXPECT_EQ(c.mover().routeIndex(), Database::Mover::kStopped);
    EXPECT_EQ(c.mover().route(), nullptr);
    EXPECT_EQ(c.mover().removeFlag(), 0u);
    EXPECT_EQ(ship(c).wear(), 0u) << "no wear in the step of the arrival";
    EXPECT_EQ(c.byteM(), 0u);
    // Entering the port queues the trading event with a due step equal to the port time of the
    // rules.
    EXPECT_EQ(events(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                            {Server::EventConvoyTradeAi::kKind, m_rules->tradeSystem.portTime}}));
    EXPECT_EQ(queued(), (std::vector<Type>{Type::ConvoyIntoPort}));
    EXPECT_EQ(c.location(), &town(1));
}

// Calls onArrival directly, without a step, for many pairs of order and place. The expected values
// are the actions sent, the order left afterwards and whether the trading event is queued.
TEST_F(ConvoyMovementTest, ArrivalsByOrderMode)
{
    enum class Where { Sea, FreeTown, FrozenTown, BlockadedTown, MapEdgeInBand, MapEdgeOutOfBand };
    // For a case, order is the convoy's state before the arrival and orderAfter the one after it.
    // prepare runs last before the arrival and may override the common setup; check looks at what
    // the other columns do not cover.
    struct Case {
        const char* what;
        bool ofPlayer;
        std::uint32_t order;
        Where where;
        std::function<void(Database::Convoy&)> prepare;
        std::vector<Type> actions;
        std::uint32_t orderAfter;
        bool tradeAiDue;
        std::function<void(Database::Convoy&)> check;
    };
    const auto none = [](Database::Convoy&) {};
    // The same order ends differently by place: order 8 is kept at a free town but dropped to 0 at
    // a frozen harbour, and order 3 enters a free town, becomes 1 at a frozen one and 0 at sea.
    const std::vector<Case> cases = {
        {"a broken trade route at sea", false, 3, Where::Sea, none, {Type::FollowConvoy}, 0, false,
         [](Database::Convoy& c) {
             EXPECT_EQ(c.mode(), 3u);
             // Bit 0x8 of byteN marks the broken trade route. The loop sets byteN to 0 before the
             // case, so the bit must come from this arrival.
             EXPECT_EQ(c.byteN() & 0x8, 0x8);
             EXPECT_EQ(c.targetTown(), nullptr);
             EXPECT_EQ(c.followTarget(), nullptr);
         }},
        {"a computer trader at a free town", false, 1, Where::FreeTown, none, {Type::ConvoyIntoPort}, 1, true, none},
        {"a trade route at a free town", false, 3, Where::FreeTown, none, {Type::ConvoyIntoPort}, 3, true, none},
        {"a player without orders at a free town", true, 0, Where::FreeTown, none, {Type::ConvoyIntoPort}, 0, true,
         none},
        {"a player under the piracy flag waits outside", true, 0, Where::FreeTown,
         [](Database::Convoy& c) { c.setFlags(Database::Convoy::kStateFlag, true); }, {Type::ConvoyStop}, 0, false,
         none},
        {"piracy with an armed ship blockades", true, 4, Where::FreeTown,
         [](Database::Convoy& c) { ship(c).setFlag(true); }, {Type::ConvoyBlockade}, 4, false, none},
        {"piracy without an armed ship gives up", true, 4, Where::FreeTown,
         [](Database::Convoy& c) { c.setFlags(Database::Convoy::kStateFlag, true); }, {}, 0, false,
         [](Database::Convoy& c) { EXPECT_EQ(c.flagWord() & Database::Convoy::kStateFlag, 0); }},
        {"a follower at a free town", true, 7, Where::FreeTown, none, {}, 0, false, none},
        {"an expedition at a free town enters", true, 9, Where::FreeTown, none, {Type::ConvoyIntoPort}, 0, false, none},
        {"an escort at a free town keeps its order", true, 8, Where::FreeTown, none, {}, 8, false, none},
        {"a player at a frozen harbour is told", true, 0, Where::FrozenTown, none, {Type::MessageUserMessage}, 0,
         false, none},
        {"a computer's convoy at a frozen harbour tells nobody", false, 0, Where::FrozenTown, none, {}, 0, false, none},
        {"an escort at a frozen harbour ends its order", true, 8, Where::FrozenTown, none, {}, 0, false, none},
        {"a computer's trade route at a frozen harbour gives way to its own trading", false, 3, Where::FrozenTown,
         none, {}, 1, false, none},
        {"a weak computer trader at another's blockade", false, 1, Where::BlockadedTown, none, {}, 1, false, none},
        {"an expedition refused at the map's edge turns home", true, 9, Where::MapEdgeInBand, none,
         {Type::ConvoyMove, Type::MessageUserMessage}, 0, false, none},
        {"an expedition off the band stops", true, 9, Where::MapEdgeOutOfBand, none, {}, 0, false, none},
        {"a computer trader at sea sails on for its target", false, 1, Where::Sea,
         [this](Database::Convoy& c) { c.setTargetTown(&town(2)); }, {Type::ConvoyMove}, 1, false,
         [this](Database::Convoy& c) { EXPECT_EQ(c.getTargetTown(), &town(2)); }},
        {"a computer trader at sea without a target takes the nearest open harbour", false, 2, Where::Sea,
         [this](Database::Convoy& c) {
             // Nearest to town 1, whose harbour is frozen; town 2 is the next nearest.
             placeAt(c, SeaMapCell{41, 13});
             // The loop has given town 1 as the target. Making the convoy's own cell the target
             // instead leaves it nowhere to sail on to, so a harbour must be chosen.
             c.setTargetPosition(c.mover().cell());
             // Squared distances from (41, 13) are 2 to town 1, 19 * 19 + 17 * 17 = 650 to town 2
             // and 31 * 31 + 3 * 3 = 970 to town 0. With town 1 frozen, town 2 wins.
             town(1).status.flagWord |= kFrozenHarbour;
         },
         {Type::ConvoyMove}, 2, false, [this](Database::Convoy& c) { EXPECT_EQ(c.getTargetTown(), &town(2)); }},
    };
    for (const Case& c : cases) {
        Database::Convoy& subject = c.ofPlayer ? player() : merchant();
        // The convoy that is not being tested serves as the blockader, so the blockade is always
        // another trader's.
        Database::Convoy& other = c.ofPlayer ? merchant() : player();
        // The cases share one world. Ice, blockade, flags, mode and target left by the case before
        // are put back first; otherwise the outcome would depend on the order of the table.
        town(1).status.flagWord = 0;
        town(1).setBlockade(nullptr, 0);
        subject.setFlags(Database::Convoy::kStateFlag, false);
        ship(subject).setFlag(false);
        subject.setByteN(0);
        subject.setMode(7);
        subject.setTargetTown(&town(1));
        switch (c.where) {
        case Where::Sea:
            placeAt(subject, SeaMapCell{55, 30});
            break;
        case Where::FreeTown:
            placeAt(subject, town(1).mapNode.cell());
            break;
        case Where::FrozenTown:
            town(1).status.flagWord |= kFrozenHarbour;
            placeAt(subject, town(1).mapNode.cell());
            break;
        case Where::BlockadedTown:
            // The blockade's strength of 100 is more than the merchant's single ship without guns
            // can break.
            town(1).setBlockade(&other, 100);
            placeAt(subject, town(1).mapNode.cell());
            break;
        case Where::MapEdgeInBand:
            // Column 0 is the western edge, and row 50 lies between 40 and 60. The next case
            // differs just in its row, which is one past the upper limit.
            placeAt(subject, SeaMapCell{0, 50});
            break;
        case Where::MapEdgeOutOfBand:
            placeAt(subject, SeaMapCell{0, kBandMax + 1});
            break;
        }
        // The order is set after the place and the target, and before prepare, so that a case's
        // own changes come on top of it.
        subject.setState(c.order);
        c.prepare(subject);
        seaMap().onArrival(subject);
        EXPECT_EQ(queued(), c.actions) << c.what;
        EXPECT_EQ(subject.state(), c.orderAfter) << c.what;
        // The check for an empty queue must come first, since front() may not be called on an
        // empty vector. The kind of the first event decides.
        const bool due = !events().empty() && events().front().first == Server::EventConvoyTradeAi::kKind;
        EXPECT_EQ(due, c.tradeAiDue) << c.what;
        c.check(subject);
        // Without this the trading event of one case would still be found by the next, which may
        // expect none.
        m_server.eventQueue().clear();
        // Back to sea for the next case.
        if (!subject.mover().isLinked()) {
            // A convoy that entered a port has left the sea map, so it is put back there before
            // placeAt moves it again.
            seaMap().addConvoy(&subject, SeaMapCell{20, 20}, 0.0f);
        }
    }
}

// The sea map keeps a tally of the goods on their way to a town. When a trader is turned away, its
// cargo has to move from the old target's tally to the new one's.
TEST_F(ConvoyMovementTest, AComputerTraderTurnedAwaySailsForTheMarketThatWantsItsCargoAndIsExpectedThere)
{
    constexpr std::uint32_t kGood = 3;
    for (std::size_t t = 0; t < 3; ++t) {
        town(t).setMarket(Core::makeRef<Database::TradeContainer>().get());
    }
    // Town 2 lacks 100 of the good; town 0 lacks nothing; town 1's harbour is frozen.
    town(2).market()->setStockThresholds(kGood, {100, 100, 100, 100});
    town(1).status.flagWord |= kFrozenHarbour;
    Database::Convoy& subject = merchant();
    subject.setState(1);
    subject.cargo()->setGoods(kGood, 40, 10.0f);
    subject.setTargetTown(&town(1));
    // Books the 40 units for town 1 first, as if the voyage had begun normally. The arrival then
    // has an entry to take back.
    seaMap().registerIncoming(subject);
    ASSERT_EQ(seaMap().incomingFor(1).amounts[kGood], 40u);
    placeAt(subject, town(1).mapNode.cell());

    // The convoy stands at the frozen town 1. Town 2 lacks 100 of the good and can use the cargo,
    // so the tally goes from 40 and 0 to 0 and 40.
    seaMap().onArrival(subject);
    EXPECT_EQ(subject.getTargetTown(), &town(2));
    EXPECT_EQ(seaMap().incomingFor(1).amounts[kGood], 0u);
    EXPECT_EQ(seaMap().incomingFor(2).amounts[kGood], 40u);
    EXPECT_EQ(queued(), std::vector<Type>{Type::ConvoyMove});
    EXPECT_EQ(subject.state(), 1u);
    // A voyage booked twice, once when the new target is chosen and once when the convoy is sent,
    // would show 80 here.
    EXPECT_EQ(seaMap().incomingFor(2).amounts[kGood], 40u) << "counted once";
}

// Both convoys arrive in the same step, and their arrivals send different actions, so the order of
// the queue shows who was handled first. Going from the end, a convoy that leaves the list on
// entering port does not shift those still to come.
TEST_F(ConvoyMovementTest, ConvoysStepFromTheLastOfTheListToTheFirst)
{
    // The player's convoy is first on the map, the merchant's last.
    ASSERT_EQ(seaMap().index()->convoys().at(0).get(), &player());
    // The frozen harbour makes the player's arrival send a user message, while the merchant at the
    // open town 1 sends an entry into port.
    town(2).status.flagWord |= kFrozenHarbour;
    player().setState(0);
    placeAt(player(), town(2).mapNode.cell());
    arriveNextStep(player());
    merchant().setState(1);
    placeAt(merchant(), town(1).mapNode.cell());
    arriveNextStep(merchant());
    Server::DbAccess::moveConvoys(m_server);
    EXPECT_EQ(queued(), (std::vector<Type>{Type::ConvoyIntoPort, Type::MessageUserMessage}));
}

TEST_F(ConvoyMovementTest, AStormFlagsWhatLiesWithinItsRadiusAndEndsWhenFlaggedItself)
{
    // One storm at (50, 50) with radius 5; the other 5 cells east of it, inside, with no route.
    const auto storm = addStorm(SeaMapCell{50, 50}, 5);
    // A route that leads on keeps this storm alive during the step; a storm at the end of its
    // route would be removed for that reason instead.
    storm->mover().setRoute(routeOf({SeaMapCell{50, 50}, SeaMapCell{90, 50}}).get(), false);
    const auto caught = addStorm(SeaMapCell{55, 50}, 5);
    placeAt(player(), SeaMapCell{53, 54});   // 25 cells squared: inside
    placeAt(merchant(), SeaMapCell{46, 46}); // 32: outside
    // Called without a step, so the distances are exact. The limit itself counts as inside: (53,
    // 54) gives 9 + 16 = 25 = 5 * 5, while (46, 46) gives 16 + 16 = 32.
    Server::DbAccess::flagStormArea(*storm);
    EXPECT_EQ(storm->mover().removeFlag(), 0u) << "not itself";
    EXPECT_EQ(caught->mover().removeFlag(), 1u);
    EXPECT_EQ(player().mover().removeFlag(), 1u);
    EXPECT_EQ(merchant().mover().removeFlag(), 0u);

    // The flags are put back so that the step has to set them itself, before it wears the ships
    // and clears them again.
    caught->mover().setRemoveFlag(0);
    player().mover().setRemoveFlag(0);
    Server::DbAccess::moveConvoys(m_server);
    // Both storms lie within 5 cells of each other, yet just one is removed. The one with the
    // route goes on.
    EXPECT_EQ(queued(), (std::vector<Type>{Type::GameStormRemove})) << "the storm that the first one reached";
    EXPECT_FALSE(caught->mover().isLinked());
    EXPECT_TRUE(storm->mover().isLinked());
    EXPECT_EQ(player().mover().removeFlag(), 0u) << "flagged, worn and cleared within the step";
}

TEST_F(ConvoyMovementTest, AStormAtTheEndOfItsRouteGoes)
{
    const auto storm = addStorm(SeaMapCell{50, 50}, 5);
    // The single point is the storm's own cell, so the route ends with the next step and the storm
    // is removed, although nothing else flagged it.
    storm->mover().setRoute(routeOf({SeaMapCell{50, 50}}).get(), false);
    Server::DbAccess::moveConvoys(m_server);
    EXPECT_EQ(queued(), (std::vector<Type>{Type::GameStormRemove}));
}

// The detour consists of the convoy's cell, points along the storm's edge, the first route point
// outside the storm, and the route from there on. Route points inside the storm are dropped.
TEST_F(ConvoyMovementTest, TheWayRoundAStormFollowsItsEdgeToTheFirstRoutePointOutside)
{
    const auto storm = addStorm(SeaMapCell{50, 50}, 5);
    storm->mover().setRoute(routeOf({SeaMapCell{50, 50}, SeaMapCell{90, 50}}).get(), false);
    // The side on which the detour passes depends on the storm's heading, so the heading is made
    // sure of before the path is judged.
    ASSERT_GT(storm->mover().step().x, 0.0f) << "the storm heads east";
    Database::Convoy& c = merchant();
    placeAt(c, SeaMapCell{48, 47});
    // Squared distances from the centre are 0 for the first point, 8 for the second and 20 * 20 +
    // 2 * 2 = 404 for the third. With a limit of 25, the way leads to (70, 52).
    c.mover().setRoute(routeOf({SeaMapCell{50, 50}, SeaMapCell{52, 52}, SeaMapCell{70, 52}, SeaMapCell{80, 60}}).get(),
                       false);
    const std::vector<Shared::MapPoint> detour = Server::DbAccess::stormDetour(*m_nav, *storm, c);
    ASSERT_GE(detour.size(), 4u);
    EXPECT_EQ(detour.front(), (Shared::MapPoint{48, 47})) << "from the convoy's cell";
    EXPECT_EQ(detour[detour.size() - 2], (Shared::MapPoint{70, 52})) << "to the first point outside";
    EXPECT_EQ(detour.back(), (Shared::MapPoint{80, 60})) << "then the rest of the route";
    // North of the storm's path the way goes round its western side, along points just outside.
    EXPECT_EQ(detour.size(), 8u);
    // Of the 8 points, the first is the convoy's cell and the last two come from the route, which
    // leaves 1 to 5 on the edge. They keep between 5 and 7.5 cells from the centre and never go
    // east of it.
    for (std::size_t k = 1; k + 2 < detour.size(); ++k) {
        const double dx = detour[k].x - 50.0;
        const double dy = detour[k].y - 50.0;
        const double distance = std::sqrt(dx * dx + dy * dy);
        EXPECT_GT(distance, 5.0) << "point " << k;
        EXPECT_LT(distance, 7.5) << "point " << k;
        EXPECT_LE(detour[k].x, 50) << "point " << k;
    }
    EXPECT_TRUE(m_nav->isPathClear(detour));

    // Every remaining point inside: nothing to evade to.
    c.mover().setRoute(routeOf({SeaMapCell{50, 50}, SeaMapCell{52, 52}}).get(), false);
    EXPECT_TRUE(Server::DbAccess::stormDetour(*m_nav, *storm, c).empty());
}

TEST_F(ConvoyMovementTest, ADetourOverLandIsNotTaken)
{
    // A wall of land west and south of the storm, open only towards the exit.
    std::vector<std::string> rows = TestSupport::SeaMapWorld::openSea(100, 100);
    // Column 45 is five cells west of the centre, and rows 40 to 59 span the storm's whole height,
    // so a way round the western side has to cross the wall.
    for (std::size_t y = 40; y < 60; ++y) {
        rows[y][45] = '#';
    }
    // The map is redrawn in place. The server holds a pointer to this same object, so it needs no
    // new setNavMap.
    TestSupport::SeaMapWorld::draw(*m_nav, rows);
    const auto storm = addStorm(SeaMapCell{50, 50}, 5);
    storm->mover().setRoute(routeOf({SeaMapCell{50, 50}, SeaMapCell{90, 50}}).get(), false);
    Database::Convoy& c = merchant();
    placeAt(c, SeaMapCell{48, 47});
    c.mover().setRoute(routeOf({SeaMapCell{50, 50}, SeaMapCell{70, 52}}).get(), false);
    // Storm, convoy and heading are those of the test before, where a way was found. The blocked
    // side gives an empty result; no way round the other side is offered.
    EXPECT_TRUE(Server::DbAccess::stormDetour(*m_nav, *storm, c).empty());
}

// When its route ends a trek is set to kStopped and lets go of the route, as a convoy does.
TEST_F(ConvoyMovementTest, ATrekAtTheEndOfItsRouteStops)
{
    auto trek = Core::makeRef<Database::Trek>();
    trek->initialize(&m_world.traderAt(0), 1, nullptr, nullptr, 0);
    seaMap().addObject(trek.get(), SeaMapCell{33, 33}, 0.0f);
    trek->mover().setRoute(routeOf({SeaMapCell{33, 33}}).get(), false);
    Server::DbAccess::moveConvoys(m_server);
    EXPECT_EQ(trek->mover().routeIndex(), Database::Mover::kStopped);
    EXPECT_EQ(trek->mover().route(), nullptr);
    // The test made this trek itself, so it also takes it off the map, and does so before
    // dissolving it.
    seaMap().removeObject(trek.get());
    trek->dissolve();
}

// A fighting ship adds its guns, then its guns times the share of hull left, then its guns times
// the share of sailor room filled. The ships' sums make up the convoy's strength.
TEST_F(ConvoyMovementTest, StrengthCountsTheFightingShipsGunsHullAndCrew)
{
    struct ShipPlan {
        std::uint8_t guns;
        std::uint32_t hitPoints;
        std::uint32_t maximum;
        std::uint32_t crew; // thousandths of a sailor
        std::uint16_t capacity;
        bool fighting;
    };
    struct Case {
        const char* what;
        std::vector<ShipPlan> ships;
        std::uint16_t strength;
    };
    // Worked sums: 10 + 10 * 50 / 100 + 10 * 5 / 10 = 20; 4001 thousandths count as 5 sailors, so
    // 10 + 10 + 5 = 25; a share with a zero divisor is left out, giving 15; and 4 + 4 + 0 = 8 for
    // the lone fighting ship.
    const Case cases[] = {
        {"guns, half the hull, the crew half full", {{10, 50, 100, 5000, 10, true}}, 20},
        {"a sailor begun counts whole", {{10, 100, 100, 4001, 10, true}}, 25},
        {"a ship without sailor room adds nothing for crew", {{10, 50, 100, 5000, 0, true}}, 15},
        {"a ship without a hull maximum adds nothing for hull", {{10, 50, 0, 5000, 10, true}}, 15},
        {"only fighting ships count", {{10, 100, 100, 10000, 10, false}, {4, 100, 100, 0, 10, true}}, 8},
        {"no guns, no strength", {{0, 100, 100, 10000, 10, true}}, 0},
    };
    for (const Case& c : cases) {
        Database::Convoy& subject = merchant();
        // The fixture's ship and those of the case before must go first, or they would add to the
        // strength.
        while (!subject.ships().empty()) {
            subject.removeShip(subject.ships().back().get());
        }
        std::vector<Core::RefPtr<Database::Ship>> ships;
        for (const ShipPlan& plan : c.ships) {
            auto s = Core::makeRef<Database::Ship>();
            // The setters have plain names: setValueByte takes the guns, setValueR the crew in
            // thousandths, setValueS the room for sailors, and setFlag marks the ship as fighting.
            s->setValueByte(plan.guns);
            s->setMaximumHitPoints(plan.maximum);
            s->setHitPoints(plan.hitPoints);
            s->setValueR(plan.crew);
            s->setValueS(plan.capacity);
            s->setFlag(plan.fighting);
            subject.addShip(s.get());
            ships.push_back(s);
        }
        EXPECT_EQ(Server::DbAccess::convoyStrength(subject), c.strength) << c.what;
    }
}

// Orders 0, 4, 5 and 6 pass whatever the blockade's strength. Orders 1 and 2 have to be strong
// enough, and 3, 7, 8 and 9 do not pass even a blockade of strength 0.
TEST_F(ConvoyMovementTest, ABlockadeIsBrokenByFreeOrdersOrEnoughStrength)
{
    Database::Convoy& c = merchant();
    ship(c).setValueByte(10);
    ship(c).setFlag(true);
    ship(c).setValueR(10000);
    ship(c).setValueS(10); // strength 10 + 10 + 10 = 30
    ASSERT_EQ(Server::DbAccess::convoyStrength(c), 30u);
    struct Case {
        std::uint32_t order;
        std::uint16_t blockade;
        bool frozen;
        bool breaks;
    };
    // Being stronger is not enough: 30 breaks a blockade of 20 but not one of 21. This fits a
    // margin of half as much again, since 20 * 1.5 = 30 and 21 * 1.5 = 31.5. The last case shows
    // that ice stops even order 0.
    const Case cases[] = {
        {0, 1000, false, true}, {4, 1000, false, true}, {5, 1000, false, true}, {6, 1000, false, true},
        {1, 20, false, true},   {2, 20, false, true},   {1, 21, false, false},  {3, 0, false, false},
        {7, 0, false, false},   {8, 0, false, false},   {9, 0, false, false},   {0, 0, true, false},
    };
    for (const Case& k : cases) {
        c.setState(k.order);
        // The strength is written straight into the town's status, with no blockading convoy set,
        // so the comparison can be tested on its own.
        town(1).status.blockadeValue = k.blockade;
        town(1).status.flagWord = k.frozen ? kFrozenHarbour : 0;
        EXPECT_EQ(Server::DbAccess::canBreakBlockade(c, town(1)), k.breaks)
            << "order " << k.order << ", blockade " << k.blockade << (k.frozen ? ", frozen" : "");
    }
}

// ---- On a running server ----

using TestSupport::RuleWorld;

// The player's convoy buys in its home town and sails to the next town while the merchant's sails
// the other way; the game runs its steps, days of them, and the client keeps the server's world.
TEST(ConvoyMovementWorldTest, DaysOfTradeAndVoyagesLeaveTheClientWithTheServersWorld)
{
    // The world gets a raw pointer to this map, so the map is declared first and thereby destroyed
    // after it.
    const auto nav = Core::makeRef<Shared::NavMapCreator>();
    TestSupport::SeaMapWorld::draw(*nav, TestSupport::SeaMapWorld::openSea(1024, 512));
    RuleWorld world(
        [](TestSupport::TestWorld& plan) {
            // Convoy 0 is the player's and convoy 2 the merchant's. The one between them is the
            // player's second and stays out of this voyage.
            for (const std::size_t c : {0u, 2u}) {
                for (const auto& s : plan.convoyAt(c).ships()) {
                    s->setSpeed(4.0f);
                    s->setCapacity(300);
                    s->setMaximumHitPoints(kMaxHp);
                    s->setHitPoints(kMaxHp);
                }
                // The ships' speed, room and hull were changed behind the convoy's back, so its
                // own totals have to be worked out again.
                plan.convoyAt(c).recalculate();
            }
        },
        RuleWorld::kShortRunAhead, {.navMap = nav.get()});
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
        Database::Convoy& own = *player.convoys.at(0);
        // buyFromMarket takes the amount as a variable and leaves in it what was really bought.
        // Still 20 afterwards means that the market gave the full order.
        std::uint32_t amount = 20;
        Server::DbAccess::buyFromMarket(server.context(), *own.cargo(), RuleWorld::town(w, 0), 5,
                                        Server::DbAccess::MoneyCategory::TradeC, amount, player);
        EXPECT_EQ(amount, 20u);
        EXPECT_TRUE(Server::DbAccess::sendConvoyTo(server, own, &RuleWorld::town(w, 1), {}));
        Database::Convoy& merchant = *RuleWorld::trader(w, RuleWorld::Role::Merchant).convoys.at(0);
        EXPECT_TRUE(Server::DbAccess::sendConvoyTo(server, merchant, &RuleWorld::town(w, 0), {}));
    });
    // Compares the two worlds before time runs, so that a difference made by the purchase or the
    // orders is not blamed on the voyage.
    ASSERT_TRUE(world.clientAgrees());
    // The orders were given while the game stood still. Clearing the pause reasons lets its steps
    // run.
    world.harness().onServer([](Server::ServerData& server) { server.setPauseReasons(0); });

    bool arrived = false;
    for (int day = 0; day < 6 && !arrived; ++day) {
        // A round of 256 passes counts as one day here. Comparing after each round narrows a
        // difference down to the day on which it arose.
        world.harness().runPasses(256);
        ASSERT_TRUE(world.clientAgrees()) << "day " << day;
        world.run([&arrived](Server::ServerData&, Database::World& w) {
            const Database::Convoy& own = *RuleWorld::trader(w, RuleWorld::Role::Player).convoys.at(0);
            arrived = own.location() == &RuleWorld::town(w, 1);
        });
    }
    EXPECT_TRUE(arrived) << "the player's convoy reached the next town";
    world.run([](Server::ServerData& server, Database::World& w) {
        const Database::Convoy& merchant = *RuleWorld::trader(w, RuleWorld::Role::Merchant).convoys.at(0);
        EXPECT_EQ(merchant.location(), &RuleWorld::town(w, 0));
        // Both voyages were booked as incoming when the convoys were sent, so an arrival has to
        // take its booking back. A sum above 0 would be a leftover.
        EXPECT_EQ(server.seaMap().incomingFor(0).count + server.seaMap().incomingFor(1).count, 0u)
            << "nothing is on its way any more";
    });
}

// A month of it: the player's and the merchant's convoys trade and sail to and fro between two
// towns while storms cross the sea, and the player's other convoy sails out to a find and takes it
// up. Every day the client holds the server's world, and the goods on their way are those of the
// convoys under way to a town, each counted once.
TEST(ConvoyMovementWorldTest, AMonthOfTradeVoyagesStormsAndFindsLeavesTheClientWithTheServersWorld)
{
    const auto nav = Core::makeRef<Shared::NavMapCreator>();
    TestSupport::SeaMapWorld::draw(*nav, TestSupport::SeaMapWorld::openSea(1024, 512));
    RuleWorld world(
        [](TestSupport::TestWorld& plan) {
            // All three convoys sail in this test: 0 and 2 trade between the towns, and 1 goes out
            // to the find.
            for (const std::size_t c : {0u, 1u, 2u}) {
                for (const auto& s : plan.convoyAt(c).ships()) {
                    s->setSpeed(4.0f);
                    s->setCapacity(300);
                    s->setMaximumHitPoints(kMaxHp);
                    s->setHitPoints(kMaxHp);
                }
                plan.convoyAt(c).recalculate();
            }
        },
        RuleWorld::kShortRunAhead, {.navMap = nav.get()});
    constexpr Database::SeaMapCell kFind{60, 44};
    constexpr std::uint32_t kGood = 5;
    world.run([&](Server::ServerData& server, Database::World&) {
        for (int storm = 0; storm < 4; ++storm) {
            Server::DbAccess::spawnStorm(server);
        }
        auto find = Core::makeRef<Server::ServerActionSv2ClGameFlotsamCreate>(server);
        find->setFlotsam(kFind.x, kFind.y, 0, Server::ServerActionSv2ClGameFlotsamCreate::kNoEvent);
        // The find appears on the map when the queued action is carried out, not at this call.
        // That is why the convoy is sent in a separate run below. release() hands the action over
        // to the queue.
        Server::queueAction(server, find.release());
    });
    world.run([&](Server::ServerData& server, Database::World& w) {
        // A failed ASSERT inside the lambda leaves just the lambda; here it keeps the convoy from
        // being sent to a find that does not exist.
        ASSERT_EQ(w.flotsam().size(), 1u);
        Database::Convoy& out = *RuleWorld::trader(w, RuleWorld::Role::Player).convoys.at(1);
        // With no town given, the cell is the destination. This convoy therefore has no target
        // town and must not count among the voyages to towns below.
        EXPECT_TRUE(Server::DbAccess::sendConvoyTo(server, out, nullptr, kFind));
    });
    world.harness().onServer([](Server::ServerData& server) { server.setPauseReasons(0); });

    std::array<int, 2> voyages{};
    // Storms come and go during the month, so the highest number seen on a day is kept rather than
    // the number at the end.
    std::size_t mostStorms = 0;
    for (int day = 0; day < 30; ++day) {
        world.run([&](Server::ServerData& server, Database::World& w) {
            mostStorms = std::max(mostStorms, w.storms().size());
            const std::array<RuleWorld::Role, 2> roles = {RuleWorld::Role::Player, RuleWorld::Role::Merchant};
            for (std::size_t i = 0; i < roles.size(); ++i) {
                Database::Trader& owner = RuleWorld::trader(w, roles[i]);
                Database::Convoy& convoy = *owner.convoys.at(0);
                const bool inPort = convoy.mover().routeIndex() == Database::Mover::kStopped;
                // 0 and 1 are the two towns and 2 stands for anywhere else. The check below
                // filters out 2, so 1 - here further down stays a valid index.
                const std::size_t here = convoy.location() == &RuleWorld::town(w, 0)   ? 0
                                         : convoy.location() == &RuleWorld::town(w, 1) ? 1
                                                                                        : 2;
                if (!inPort || here == 2) {
                    continue;
                }
                // Sells the whole stock of the good, which is nothing on the first day for an
                // empty hold, before buying 10 units for the way to the other town.
                std::uint32_t sold = convoy.cargo()->amount(kGood);
                Server::DbAccess::sellToMarket(server, *convoy.cargo(), owner, RuleWorld::town(w, here), kGood, sold,
                                               Server::DbAccess::MoneyCategory::TradeC);
                std::uint32_t bought = 10;
                Server::DbAccess::buyFromMarket(server.context(), *convoy.cargo(), RuleWorld::town(w, here), kGood,
                                                Server::DbAccess::MoneyCategory::TradeC, bought, owner);
                EXPECT_TRUE(Server::DbAccess::sendConvoyTo(server, convoy, &RuleWorld::town(w, 1 - here), {}))
                    << "day " << day << ", convoy " << i;
                // Counts departures, not arrivals, so a voyage still under way on the last day is
                // included.
                ++voyages[i];
            }
        });
        world.harness().runPasses(256);
        ASSERT_TRUE(world.clientAgrees()) << "day " << day;
        world.run([&](Server::ServerData& server, Database::World& w) {
            std::uint32_t underWayToTowns = 0;
            // Counts the voyages afresh from the convoys themselves: a target town, a cargo hold
            // and a route not yet ended. The server's tally is kept up step by step and has to
            // come to the same number.
            for (const auto& trader : w.traders()) {
                for (const auto& convoy : trader->convoys) {
                    if (convoy->getTargetTown() != nullptr && convoy->cargo() != nullptr &&
                        convoy->mover().routeIndex() != Database::Mover::kStopped) {
                        ++underWayToTowns;
                    }
                }
            }
            std::uint32_t counted = 0;
            for (std::uint8_t t = 0; t < RuleWorld::kTowns; ++t) {
                counted += server.seaMap().incomingFor(t).count;
            }
            EXPECT_EQ(counted, underWayToTowns) << "day " << day;
            // The overall tally is kept beside those of the towns, so it is compared on its own;
            // either could drift without the other.
            EXPECT_EQ(server.seaMap().incoming().convoyCount, underWayToTowns) << "day " << day;
        });
    }
    EXPECT_GT(mostStorms, 0u);
    // The second departure needs an arrival in the other town and the third a return to the first,
    // so 3 departures prove a full trip there and back.
    EXPECT_GE(voyages[0], 3) << "the player's convoy went to and fro";
    EXPECT_GE(voyages[1], 3) << "the merchant's convoy went to and fro";
    world.run([](Server::ServerData&, Database::World& w) {
        EXPECT_TRUE(w.flotsam().empty()) << "the find was taken up";
    });
}

// The data set's expedition band reaches the map's western edge over open water.
TEST(ConvoyMovementDataTest, TheExpeditionBandIsWaterAtTheWesternEdge)
{
    TestSupport::FreshSingletons singletons;
    const auto rules = Core::makeRef<Shared::DataMgr>();
    TestSupport::readDataSetRules(*rules);
    const std::string bitmap = TestSupport::readDataSetFile("map.bmp");
    const auto nav = Core::makeRef<Shared::NavMapCreator>();
    // Classifying the pixels is enough to tell water from land.
    const Shared::PixelImage image =
        Shared::readBitmap24(reinterpret_cast<const std::uint8_t*>(bitmap.data()), bitmap.size()).image;
    // classify returns a null pointer when the picture was accepted, so anything else ends the
    // test before cells are asked for.
    ASSERT_EQ(nav->classify(image), nullptr);
    const Shared::SeaMapData& band = rules->seaMapMovement;
    // An empty or reversed band would let the loop below run zero times, and the failure would
    // then look like missing water.
    ASSERT_LT(band.expeditionYMin, band.expeditionYMax);
    std::uint32_t water = 0;
    // Looks at column 0, the western edge, from the lower row up to but not including the upper
    // one. One water cell is enough.
    for (std::uint32_t y = band.expeditionYMin; y < band.expeditionYMax; ++y) {
        water += nav->isWaterCell(0, y) ? 1 : 0;
    }
    EXPECT_GT(water, 0u) << "an expedition convoy can reach the edge inside the band";
}

} // namespace
