// The computer's trading convoys in port, driven by their trade event: a convoy without ships is
// given up, one without a trading order is left idle; on arrival the cargo is sold and the convoy
// stays for its captain's selling time or is repaired at a yard; it then chooses its next port (home,
// or a market, retrying while there is none), takes a ship laid up at home, upgrades a ship, sends
// its cargo inland by trek, and a route convoy kept in port reports it once. Every rule that changes
// the world leaves the client with the server's world.
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/Simulation.h"
#include "server/Trade/ConvoyTradeAi.h"
#include "server/Trade/TradePlanning.h"
#include "server/World/AiEvents.h"
#include "server/World/ServerSeaMap.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/AutoTrade/DbActionAutoTradeCreate.h"
#include "shared/DbAction/Ship/DbActionShipUpgrade.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Map/LandRouteGraph.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

using Database::Convoy;
using Database::Ship;
using Database::Town;
using TestSupport::RuleWorld;
using Role = RuleWorld::Role;
using Type = Shared::Sv2ClActionType;

// Order modes (the convoy's state word) and activity states (its mode word).
constexpr std::uint32_t kOrderNone = 0;
constexpr std::uint32_t kOrderTrading = 1;
constexpr std::uint32_t kOrderGoingHome = 2;
constexpr std::uint32_t kOrderRoute = 3;
constexpr std::uint32_t kOrderGuarding = 5;
// From here on the values belong to the mode word. The two groups overlap as plain numbers
// (kArrived and kOrderNone are both 0, kRepairing and kOrderTrading both 1), so the compiler
// cannot notice when one is used for the other.
constexpr std::uint32_t kArrived = 0;
constexpr std::uint32_t kRepairing = 1;
constexpr std::uint32_t kReady = 2;
constexpr std::uint32_t kIdle = 3;
constexpr std::uint32_t kWaiting = 4;
constexpr std::uint32_t kCargoOnTrek = 5;
constexpr std::uint32_t kAtSea = 7;

// A bit of the convoy's flag word. upgradeBestShip clears it whether or not it found a ship to
// upgrade.
constexpr std::uint16_t kUpgradeWanted = 0x4;
constexpr std::uint32_t kHull = 400000; // 400 whole hit points, in thousandths
// Index of the skill that shortens the selling stay. The repair test reads index 3 instead, the
// skill that grows while ships are repaired.
constexpr std::uint32_t kTradeSkill = 2;
// Simulation steps in a day. Retries are checked as a due step plus this, and repair times counted
// in days are multiplied by it to get steps.
constexpr std::uint32_t kDay = 256;
// A ship type of the rules with more than one upgrade level.
constexpr std::uint8_t kUpgradableType = 2;

// The convoys by owner, in the order the world lists them:
//   player:       0 in town 0 (2 ships, captain), 1 at sea
//   merchant:     0 in town 1, 1 in town 1 (captain), 2 in town 0 without ships, 3 at home in town 0,
//                 4 at home in town 0 with 3 ships
//   town trader:  0 in town 0 (its home is town 1)
// Town 0 holds three laid-up ships: the player's, then two of the merchant's.
constexpr std::size_t kMerchantInTown1 = 0;
// These are positions in the merchant's own convoy list, so they follow the order in which the
// plan creates the convoys. Inserting a merchant convoy in the middle of tradeAiWorld shifts the
// ones behind it.
constexpr std::size_t kMerchantCaptained = 1;
constexpr std::size_t kMerchantShipless = 2;
constexpr std::size_t kMerchantAtHome = 3;
constexpr std::size_t kMerchantThreeShips = 4;

// Gives the ship a full hull, so that no repair starts unless a test wears the ship down first.
void soundShip(Ship& ship)
{
    ship.setSpeed(4.0f);
    ship.setCapacity(200);
    ship.setMaximumHitPoints(kHull);
    ship.setHitPoints(kHull);
    ship.setFlagByte(Ship::kFlagByteBit);
}

// Adds five convoys to the four the plan already holds, then makes their ships sound and gives
// them cargo. Owner 0 of the plan is the town trader, 1 the merchant and 3 the player.
void tradeAiWorld(TestSupport::TestWorld& plan)
{
    plan.convoy({.owner = 1, .town = 1, .cargo = true, .ships = 1, .captain = true})
        .convoy({.owner = 0, .town = 0, .cargo = true, .ships = 1})
        .convoy({.owner = 1, .town = 0, .cargo = true})
        .convoy({.owner = 1, .town = 0, .cargo = true, .ships = 1})
        .convoy({.owner = 1, .town = 0, .cargo = true, .ships = 3, .shipType = kUpgradableType});
    // Nine is four convoys from the base plan plus the five added above. Adding another convoy
    // means raising this bound too, or its ships stay without the values set here.
    for (std::size_t c = 0; c < 9; ++c) {
        Convoy& convoy = plan.convoyAt(c);
        for (const auto& ship : convoy.ships()) {
            soundShip(*ship);
        }
        // Comes after the ships got their values, because the convoy's own figures are worked out
        // from its ships.
        convoy.recalculate();
        // Indices 4 to 8 are the convoys added above, the shipless one included. The first four
        // keep the cargo the base plan gave them.
        if (c >= 4) {
            convoy.cargo()->setGoods(3, 40, 12.0f);
        }
    }
    Town& town = plan.townAt(0);
    // The order matters: the player's ship comes first, so a merchant's convoy looking for a ship
    // has to pass over it and take the one at index 1.
    for (const std::size_t owner : {3u, 1u, 1u}) {
        auto ship = Core::makeRef<Ship>();
        ship->setType(0);
        ship->setOwner(&plan.traderAt(owner));
        soundShip(*ship);
        ship->setLayUpLocation(&town);
        // The town's list and the ship's own lay-up location are set together, since the world is
        // built here directly and no action links the two.
        town.dataPart->laidUpShips.push_back(ship);
    }
}

// The index counts within one trader's convoys, not across the plan. A position that does not
// exist throws through at() instead of reading past the end.
Convoy& convoyOf(Database::World& w, Role role, std::size_t i) { return *RuleWorld::trader(w, role).convoys.at(i); }

// Due steps are counted on this clock. The idle limit and the fleet review are measured in
// w.worldTime() instead, which the tests move separately.
std::uint32_t now(Server::ServerData& server) { return server.simulation().currentStep(); }

// The convoy's trade event run once at the due step: its next due step, 0 when it ended.
std::uint32_t runTradeAi(Server::ServerData& server, Convoy& convoy, std::uint32_t due)
{
    // The event is built and executed directly instead of waiting in the simulation's queue, so
    // the due step can lie ahead of the current step. Each call makes a fresh event; nothing
    // carries over but the convoy itself.
    Server::EventConvoyTradeAi event(&convoy, due);
    return event.execute(server);
}

// The names cross over here: the order goes into the state word and the activity state into the
// mode word. Setting both at once keeps a case free of what the previous one left behind.
void setOrder(Convoy& convoy, std::uint32_t order, std::uint32_t state)
{
    convoy.setState(order);
    convoy.setMode(state);
}

// Freezes or thaws the harbour. The change marks below are set for both directions, so a thaw is
// recorded just like a freeze.
void setFrozen(Town& town, bool frozen)
{
    if (frozen) {
        town.status.flagWord |= Town::kStatusKind2;
    } else {
        town.status.flagWord &= ~Town::kStatusKind2;
    }
    town.status.changeWord |= Database::TownStatus::kFlagsChanged;
    town.markChanged(Town::kStatusChanged);
}

// Each test gets its own freshly built world. The usual pattern is a run that changes the server's
// world, then agreedActions to pass the queued actions on and compare, then often a second run
// that looks at the result.
class ConvoyTradeAiTest : public ::testing::Test {
protected:
    ConvoyTradeAiTest() : m_world(tradeAiWorld) {}

    // The action numbers the client read since the last call.
    std::vector<std::uint8_t> actionsRead()
    {
        std::vector<std::uint8_t> types;
        const auto& read = m_world.harness().client().actionsRead();
        // The client's list keeps growing over the whole test, so reading starts where the last
        // call stopped. With 3 actions seen and 5 in the list, this returns those at indices 3 and
        // 4.
        for (std::size_t i = m_seen; i < read.size(); ++i) {
            types.push_back(read[i].type);
        }
        // Moving the mark makes the counts in a loop belong to one case. A second call with
        // nothing new in between returns an empty list, so a result needed twice has to be kept.
        m_seen = read.size();
        return types;
    }
    // The recorded types are plain bytes, so the enum value is narrowed to a byte before it is
    // compared.
    static std::size_t count(const std::vector<std::uint8_t>& types, Type type)
    {
        return static_cast<std::size_t>(std::count(types.begin(), types.end(), static_cast<std::uint8_t>(type)));
    }
    // Passes the queued actions to the client and answers what it read.
    std::vector<std::uint8_t> agreedActions()
    {
        // This has to run before actionsRead, because it is what delivers the queued actions. It
        // is an expectation and not an assertion, so after a mismatch the list is still returned
        // and the counts are still checked.
        EXPECT_TRUE(m_world.clientAgrees());
        return actionsRead();
    }

    RuleWorld m_world;
    // Index of the first action in the client's list that has not been returned yet.
    std::size_t m_seen = 0;
};

// ---- The event's dispatch ----

TEST_F(ConvoyTradeAiTest, TradeAiGivesUpAConvoyWithoutShipsOnEveryClient)
{
    // Holds a reference of its own, so that the convoy still exists for the comparison after the
    // world has dropped it.
    Core::RefPtr<Convoy> shipless;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        shipless = &convoyOf(w, Role::Merchant, kMerchantShipless);
        ASSERT_TRUE(shipless->ships().empty());
        setOrder(*shipless, kOrderTrading, kArrived);
        EXPECT_EQ(runTradeAi(server, *shipless, now(server) + 5), 0u);
    });
    // The convoy's removal travels as an action, so the owner's list is looked at after the
    // actions have been passed on.
    EXPECT_EQ(count(agreedActions(), Type::ConvoyDestroy), 1u);
    m_world.run([&](Server::ServerData&, Database::World& w) {
        const auto& convoys = RuleWorld::trader(w, Role::Merchant).convoys;
        // Searches for this very convoy and not by index, since the merchant's other convoys may
        // have moved up.
        EXPECT_EQ(std::find(convoys.begin(), convoys.end(), shipless), convoys.end());
    });
    shipless.reset();
}

TEST_F(ConvoyTradeAiTest, TradeAiLeavesAConvoyWithoutATradingOrderIdle)
{
    struct Case {
        std::uint32_t order;
        std::uint32_t state;
        std::uint32_t expectedState;
    };
    // Without a trading order, arrived and ready both turn to idle. With one, the states idle, at
    // sea and cargo on trek are left exactly as they are, and the event ends in each of these
    // cases.
    const Case cases[] = {
        {kOrderNone, kArrived, kIdle},   {kOrderNone, kReady, kIdle},        {kOrderGuarding, kArrived, kIdle},
        {kOrderGuarding, kIdle, kIdle},  {kOrderTrading, kIdle, kIdle},      {kOrderTrading, kAtSea, kAtSea},
        {kOrderTrading, kCargoOnTrek, kCargoOnTrek},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << ", state " << c.state);
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Convoy& convoy = convoyOf(w, Role::Merchant, kMerchantInTown1);
            setOrder(convoy, c.order, c.state);
            // The total before the event, to show that even an arrived convoy with cargo sells
            // nothing when its order is not a trading one.
            const std::uint32_t cargo = convoy.cargo()->total();
            EXPECT_EQ(runTradeAi(server, convoy, now(server)), 0u);
            EXPECT_EQ(convoy.mode(), c.expectedState);
            EXPECT_EQ(convoy.state(), c.order);
            EXPECT_EQ(convoy.cargo()->total(), cargo) << "nothing traded";
        });
        EXPECT_TRUE(m_world.clientAgrees());
    }
}

TEST_F(ConvoyTradeAiTest, TradeAiConvoyWaitingForAFreePortRetriesDailyUntilItLeaves)
{
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Convoy& convoy = convoyOf(w, Role::Merchant, kMerchantInTown1);
        setOrder(convoy, kOrderTrading, kWaiting);
        // The convoy lies in town 1 and wants to go to town 0. It is its own harbour that freezes,
        // so it cannot get out.
        convoy.setTargetTown(&RuleWorld::town(w, 0));
        setFrozen(RuleWorld::town(w, 1), true);
        // A due step different from the current one shows that the retry is counted from the due
        // step: with due = now + 3 the next look is at now + 259.
        const std::uint32_t due = now(server) + 3;
        EXPECT_EQ(runTradeAi(server, convoy, due), due + kDay);
        EXPECT_EQ(convoy.getTown(), &RuleWorld::town(w, 1));
        setFrozen(RuleWorld::town(w, 1), false);
        // The harbour is open again at the daily retry. The convoy sails, and 0 means the event
        // needs no further run in this port.
        EXPECT_EQ(runTradeAi(server, convoy, due + kDay), 0u);
    });
    // The count covers both runs, so a move sent while the harbour was frozen would make it 2.
    EXPECT_EQ(count(agreedActions(), Type::ConvoyMoveVia), 1u);
}

// ---- Trading on arrival ----

TEST_F(ConvoyTradeAiTest, TradeAiArrivalSellsTheCargoAndStaysForTheCaptainsSellingTime)
{
    struct Case {
        std::size_t convoy;
        std::optional<float> tradeSkill; // none: the convoy has no captain
    };
    // A convoy without a captain and one whose captain has no trade skill must stay equally long.
    // Skill 5 cuts the stay to half.
    const Case cases[] = {{kMerchantInTown1, std::nullopt}, {kMerchantCaptained, 0.0f}, {kMerchantCaptained, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "trade skill " << c.tradeSkill.value_or(-1.0f));
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Convoy& convoy = convoyOf(w, Role::Merchant, c.convoy);
            ASSERT_EQ(convoy.captain() != nullptr, c.tradeSkill.has_value());
            if (c.tradeSkill) {
                convoy.captain()->setSkill(kTradeSkill, *c.tradeSkill);
            }
            // Refills the hold for each case, because the captained convoy is used twice and has
            // sold its cargo the first time.
            convoy.cargo()->setGoods(2, 30, 11.0f);
            setOrder(convoy, kOrderTrading, kArrived);
            const Database::TradeContainer& market = *RuleWorld::town(w, 1).market();
            // Stock and money are copied before the event. The market reference stays bound to the
            // live market and shows the new stock afterwards.
            const std::uint32_t stock = market.amount(2);
            const std::int64_t money = convoy.owner()->money();

            // Taking a sale time of 25 steps as an example, level 0 gives (250 + 9) / 10 = 25
            // steps and level 5 gives (125 + 9) / 10 = 13, which is 12.5 rounded up.
            const std::uint32_t sale = server.rules().tradeSystem.saleTime;
            // The cast drops the fraction, so a skill of 4.9 would count as level 4.
            const std::uint32_t level = c.tradeSkill ? static_cast<std::uint32_t>(*c.tradeSkill) : 0;
            // A tenth less for each whole trade level, rounded up.
            const std::uint32_t stay = ((10 - level) * sale + 9) / 10;
            const std::uint32_t due = now(server) + 2;
            EXPECT_EQ(runTradeAi(server, convoy, due), due + stay);
            EXPECT_EQ(convoy.mode(), kReady);
            EXPECT_EQ(convoy.cargo()->total(), 0u) << "the whole cargo is sold";
            EXPECT_EQ(market.amount(2), stock + 30);
            EXPECT_GT(convoy.owner()->money(), money);
        });
        EXPECT_TRUE(m_world.clientAgrees());
    }
}

TEST_F(ConvoyTradeAiTest, TradeAiWornShipsAreRepairedAtAYard)
{
    // Three quarters of the hull is sound enough.
    struct Case {
        std::uint32_t hitPoints;
        bool repaired;
    };
    // The two sides of the limit: 300000 of 400000 is still sound, 299999 is one thousandth of a
    // hit point too few.
    const Case cases[] = {{kHull * 3 / 4, false}, {kHull * 3 / 4 - 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hit points " << c.hitPoints);
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Convoy& convoy = convoyOf(w, Role::TownTrader, 0);
            ASSERT_EQ(convoy.getTown(), &RuleWorld::town(w, 0)) << "a town with a yard";
            Ship& ship = *convoy.ships().at(0);
            ship.setHitPoints(c.hitPoints);
            // During a repair this value holds the step at which the ship is done. It starts at 0
            // so that the check for the sound ship shows no repair was begun.
            ship.setValueQ(0);
            setOrder(convoy, kOrderTrading, kArrived);
            EXPECT_EQ(Server::DbAccess::needsRepair(convoy), c.repaired);
            // Worked out before the event runs, while the ship is still worn and not yet under
            // repair. The repair time is in days, hence the factor.
            const std::uint32_t end = Shared::DbAccess::convoyRepairTime(convoy) * kDay + now(server);
            const std::uint32_t due = now(server);
            const std::uint32_t next = runTradeAi(server, convoy, due);
            if (c.repaired) {
                // The first look after a repair begins comes 16 steps later. Once the repair is
                // under way the looks are 32 steps apart.
                EXPECT_EQ(next, due + 16);
                EXPECT_EQ(convoy.mode(), kRepairing);
                EXPECT_EQ(ship.valueQ(), end);
                EXPECT_GT(end, due);
            } else {
                // This convoy was planned without a captain, so it stays the whole sale time
                // without any reduction.
                EXPECT_EQ(next, due + server.rules().tradeSystem.saleTime);
                EXPECT_EQ(convoy.mode(), kReady);
                EXPECT_EQ(ship.valueQ(), 0u);
            }
        });
        EXPECT_TRUE(m_world.clientAgrees());
    }
}

TEST_F(ConvoyTradeAiTest, TradeAiRepairNeedsAYardAndAWornShip)
{
    m_world.run([&](Server::ServerData&, Database::World& w) {
        struct Case {
            Convoy* convoy;
            const char* what;
            bool needed;
        };
        const Case cases[] = {
            {&convoyOf(w, Role::TownTrader, 0), "in a town with a yard", true},
            {&convoyOf(w, Role::Merchant, kMerchantInTown1), "in a town without a yard", false},
            {&convoyOf(w, Role::Player, 1), "at sea", false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            for (const auto& ship : c.convoy->ships()) {
                // One whole hit point out of 400, far below the three-quarter limit, so the answer
                // depends on the place alone.
                ship->setHitPoints(1000);
            }
            EXPECT_EQ(Server::DbAccess::needsRepair(*c.convoy), c.needed);
            // The hit points were written directly, without an action for the client. They are put
            // back before the two worlds are compared.
            for (const auto& ship : c.convoy->ships()) {
                ship->setHitPoints(kHull);
            }
        }
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

// ---- Repair in port ----

TEST_F(ConvoyTradeAiTest, TradeAiRepairStepsTowardTheFullHullUntilTheLastShipIsDone)
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    float repairSkill = 0.0f;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Convoy& convoy = convoyOf(w, Role::Player, 0);
        ASSERT_EQ(convoy.ships().size(), 2u);
        ASSERT_NE(convoy.captain(), nullptr);
        Database::Captain& captain = *convoy.captain();
        repairSkill = captain.getSkill(3);
        // A byte-sized counter that goes up by the steps of each repair look. It wraps past 255,
        // which is why the expected value below is cast back to a byte.
        const std::uint8_t counter = captain.byteW();
        setOrder(convoy, kOrderNone, kRepairing);
        start = now(server);
        // Far enough away that the slow ship's hull calculation overflows 32 bits, as the check
        // below relies on.
        end = start + 20000;
        Ship& slow = *convoy.ships().at(0);
        Ship& quick = *convoy.ships().at(1);
        slow.setHitPoints(100000);
        slow.setValueQ(end);
        quick.setHitPoints(200000);
        // The quick ship is done at start + 40, long before the slow one, so the convoy has to
        // stay in repair with one ship already sound.
        quick.setValueQ(start + 40);

        EXPECT_EQ(runTradeAi(server, convoy, start), start + 32);
        // 300000 missing x 20000 steps left needs more than 32 bits.
        EXPECT_EQ(slow.hitPoints(), kHull - static_cast<std::uint32_t>(std::uint64_t{300000} * 20000 / 20032));
        // What is still missing shrinks by the share of time passed: with 40 steps left after this
        // look of 32, 200000 x 40 / 72 = 111111 stays missing, which gives 288889. The slow ship
        // gets to 100480 in the same way.
        EXPECT_EQ(quick.hitPoints(), kHull - 200000u * 40 / 72);
        EXPECT_EQ(convoy.mode(), kRepairing);
        EXPECT_EQ(captain.byteW(), static_cast<std::uint8_t>(counter + 32)) << "32 steps of repair taught";

        // One event is kept for the whole loop. No step is passed to execute, so the event has to
        // carry its own next due step from run to run.
        Server::EventConvoyTradeAi event(&convoy, start + 32);
        std::uint32_t due = start + 32;
        std::uint32_t last = due;
        // The limit keeps a repair that never ends from hanging the test. 20000 steps in looks of
        // 32 need about 625 runs, so 1000 leaves room.
        for (int runs = 0; runs < 1000 && convoy.mode() == kRepairing; ++runs) {
            last = due;
            due = event.execute(server);
            EXPECT_LE(due, std::max(last + 32, end + 1));
        }
        EXPECT_EQ(last, end) << "the last look is at the completion step";
        // The finished convoy is due again one step later, now as ready, and can then go on to its
        // next port.
        EXPECT_EQ(due, end + 1);
        EXPECT_EQ(convoy.mode(), kReady);
        for (const auto& ship : convoy.ships()) {
            EXPECT_EQ(ship->hitPoints(), kHull);
            // Back to 0 marks that no repair is pending for the ship.
            EXPECT_EQ(ship->valueQ(), 0u);
        }
        EXPECT_EQ(convoy.condition(), Convoy::kFullCondition);
        EXPECT_GT(captain.getSkill(3), repairSkill) << "the repair's steps taught the captain";
    });
    // The ships finish at different steps, start + 40 and start + 20000, yet there is a single
    // message, sent for the convoy and not for each ship.
    EXPECT_EQ(count(agreedActions(), Type::MessageUserMessage), 1u) << "the player hears once";
}

TEST_F(ConvoyTradeAiTest, TradeAiRepairDoneIsToldOnlyForAPlayersConvoyOffARoute)
{
    struct Case {
        Role owner;
        std::size_t convoy;
        std::uint32_t order;
        std::size_t messages;
    };
    // The first two cases use the same player's convoy and differ in the order alone, so it is the
    // route that silences the message. The third shows that a computer trader gets none.
    const Case cases[] = {
        {Role::Player, 0, kOrderNone, 1},
        {Role::Player, 0, kOrderRoute, 0},
        {Role::TownTrader, 0, kOrderTrading, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "owner kind " << static_cast<std::uint32_t>(c.owner) << ", order "
                                        << c.order);
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Convoy& convoy = convoyOf(w, c.owner, c.convoy);
            setOrder(convoy, c.order, kRepairing);
            const std::uint32_t due = now(server);
            for (const auto& ship : convoy.ships()) {
                ship->setHitPoints(kHull / 2);
                // The completion step is the current look, so no time is left and nothing stays
                // missing. A single run brings the hull from half to full.
                ship->setValueQ(due);
            }
            EXPECT_EQ(runTradeAi(server, convoy, due), due + 1);
            EXPECT_EQ(convoy.mode(), kReady);
            EXPECT_EQ(convoy.ships().at(0)->hitPoints(), kHull);
        });
        // Reading the actions inside the loop moves the mark on, so a message of the first case is
        // not counted again in the second.
        EXPECT_EQ(count(agreedActions(), Type::MessageUserMessage), c.messages);
    }
}

// ---- Leaving port ----

TEST_F(ConvoyTradeAiTest, TradeAiLeavingPortAsksForAnOpenHarbourAndABreakableBlockade)
{
    m_world.run([&](Server::ServerData&, Database::World& w) {
        Town& town = RuleWorld::town(w, 0);
        Convoy& trader = convoyOf(w, Role::TownTrader, 0);
        Convoy& player = convoyOf(w, Role::Player, 0);
        Convoy& playersOther = convoyOf(w, Role::Player, 1);
        Convoy& pirate = convoyOf(w, Role::Pirate, 0);
        struct Case {
            const char* what;
            Convoy* convoy;
            std::uint32_t order;
            bool frozen;
            Convoy* blockader;
            std::uint16_t blocking;
            bool leaves;
        };
        // At sea nothing holds the convoy, while ice holds it whatever its order. Past a blockade,
        // trading and going home weigh the blockade's strength. A route convoy is stopped by
        // another owner's blockade even at strength 0 and passes its owner's at 60000. Without an
        // order or when guarding, it passes.
        const Case cases[] = {
            {"at sea", &playersOther, kOrderTrading, true, &pirate, 60000, true},
            {"frozen harbour", &trader, kOrderNone, true, nullptr, 0, false},
            {"open harbour", &trader, kOrderTrading, false, nullptr, 0, true},
            {"no order past a blockade", &trader, kOrderNone, false, &pirate, 60000, true},
            {"trading, too weak", &trader, kOrderTrading, false, &pirate, 60000, false},
            {"trading, strong enough", &trader, kOrderGoingHome, false, &pirate, 0, true},
            {"route, another's blockade", &player, kOrderRoute, false, &pirate, 0, false},
            {"route, its owner's blockade", &player, kOrderRoute, false, &playersOther, 60000, true},
            {"guarding", &player, kOrderGuarding, false, &pirate, 60000, true},
        };
        const std::uint32_t flags = town.status.flagWord;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.convoy->setState(c.order);
            // Starts from the saved flags each time, so the ice of one case does not reach the
            // next. No change marks are set here, as the word is put back below within the same
            // run.
            town.status.flagWord = c.frozen ? flags | Town::kStatusKind2 : flags & ~Town::kStatusKind2;
            // The blockading convoy and the strength of the blockade are stored in different parts
            // of the town, so each case has to set both.
            town.dataPart->blockade = c.blockader;
            town.status.blockadeValue = c.blocking;
            EXPECT_EQ(Server::DbAccess::canLeavePort(*c.convoy), c.leaves);
        }
        town.status.flagWord = flags;
        town.dataPart->blockade.reset();
        town.status.blockadeValue = 0;
        // The pirate is missing from this list because no case changes its order; it serves as the
        // blockader alone.
        for (Convoy* convoy : {&trader, &player, &playersOther}) {
            convoy->setState(kOrderNone);
        }
    });
}

TEST_F(ConvoyTradeAiTest, TradeAiRouteConvoyKeptInPortReportsOnceAndRetriesADayLater)
{
    // Keeps the route at hand beyond the run, so that it can be read after the actions have been
    // passed on.
    Core::RefPtr<Database::AutoTradeLogic> route;
    std::uint32_t due = 0;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Convoy& convoy = convoyOf(w, Role::Player, 0);
        auto* create = new Shared::DbActionAutoTradeCreate(&convoy, 0);
        // The route is fetched before the action is handed over to the queue. After that the test
        // no longer touches the action itself.
        route = create->route();
        Server::queueAction(server, create);
        setOrder(convoy, kOrderRoute, kReady);
        setFrozen(RuleWorld::town(w, 0), true);
        due = now(server) + 7;
        // The frozen harbour holds the convoy, so the event comes back a day after the due step,
        // as it does for a trading convoy that waits.
        EXPECT_EQ(runTradeAi(server, convoy, due), due + kDay);
    });
    EXPECT_EQ(count(agreedActions(), Type::AutoTradeError), 1u);
    EXPECT_EQ(route->byteJ(), 2);
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Convoy& convoy = convoyOf(w, Role::Player, 0);
        // The harbour is still frozen. With the first look at now + 7, the retries fall on now +
        // 263 and now + 519.
        EXPECT_EQ(runTradeAi(server, convoy, due + kDay), due + 2 * kDay);
        EXPECT_EQ(convoy.getTown(), &RuleWorld::town(w, 0));
        EXPECT_EQ(convoy.mode(), kReady);
    });
    // The count covers the second run alone, since the first report was already read above. A
    // convoy held for many days therefore does not report daily.
    EXPECT_EQ(count(agreedActions(), Type::AutoTradeError), 0u) << "reported once";
}

// ---- Choosing the next port ----

TEST_F(ConvoyTradeAiTest, TradeAiWithoutAMarketRetriesAfterThePurchaseTimeAlsoPastTheIdleLimit)
{
    // No market pays and none has a surplus to offer: the convoy keeps trying, also once it has
    // lain in port past its owner's idle limit, when it looks for the largest surplus.
    struct Case {
        Role owner;
        std::size_t convoy;
        std::uint32_t idleLimit;
    };
    // The limits are two days for a town trader (2 x 256) and three for a merchant (3 x 256).
    const Case cases[] = {{Role::TownTrader, 0, 512}, {Role::Merchant, kMerchantInTown1, 768}};
    for (const Case& c : cases) {
        // Lying exactly as long as the limit is not yet past it; one step more is.
        for (const std::uint32_t lain : {c.idleLimit, c.idleLimit + 1}) {
            SCOPED_TRACE(testing::Message() << "idle limit " << c.idleLimit << ", lain " << lain);
            m_world.run([&](Server::ServerData& server, Database::World& w) {
                Convoy& convoy = convoyOf(w, c.owner, c.convoy);
                Town& here = *convoy.getTown();
                // A town trader's home harbour is frozen: it cannot go home.
                const bool townTrader = c.owner == Role::TownTrader;
                // For the merchant this call sets the harbour open. It lies in town 1 itself, and
                // ice there would hold it for a reason this test is not about.
                setFrozen(RuleWorld::town(w, 1), townTrader);
                setOrder(convoy, kOrderTrading, kReady);
                const std::uint32_t before = w.worldTime();
                // The time in port is the world time less the arrival time, so moving the clock
                // stands in for waiting.
                w.setWorldTime(convoy.arrivalTime() + lain);
                // The town's counter goes up by one when a convoy leaves, which makes an unchanged
                // value a sign that nobody sailed.
                const std::uint16_t departures = here.visits;
                const std::uint32_t due = now(server);
                EXPECT_EQ(runTradeAi(server, convoy, due), due + server.rules().tradeSystem.purchaseTime);
                EXPECT_EQ(convoy.getTown(), &here);
                EXPECT_EQ(convoy.mode(), kReady);
                EXPECT_EQ(here.visits, departures);
                // The clock was moved on the server alone, so it goes back before the worlds are
                // compared.
                w.setWorldTime(before);
                if (townTrader) {
                    setFrozen(RuleWorld::town(w, 1), false);
                }
            });
            EXPECT_EQ(count(agreedActions(), Type::ConvoyMoveVia), 0u);
        }
    }
}

TEST_F(ConvoyTradeAiTest, TradeAiConvoySailsHomeOnlyFromAway)
{
    struct Case {
        const char* what;
        Role owner;
        std::size_t convoy;
        std::uint32_t order;
        bool sails;
    };
    // The merchant's home is town 0, which holds laid-up ships; the town trader's is town 1.
    const Case cases[] = {
        {"a town trader's convoy away from home", Role::TownTrader, 0, kOrderTrading, true},
        {"a convoy sent home, away from home", Role::Merchant, kMerchantInTown1, kOrderGoingHome, true},
        {"a convoy sent home, at home", Role::Merchant, kMerchantAtHome, kOrderGoingHome, false},
        {"a merchant's convoy", Role::Merchant, kMerchantCaptained, kOrderTrading, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint16_t departures = 0;
        Town* here = nullptr;
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Convoy& convoy = convoyOf(w, c.owner, c.convoy);
            here = convoy.getTown();
            ASSERT_NE(here, nullptr);
            departures = here->visits;
            // Ready means that selling and repair are over, so this run goes straight to the
            // choice of the next port.
            setOrder(convoy, c.order, kReady);
            const std::uint32_t due = now(server);
            const std::uint32_t next = runTradeAi(server, convoy, due);
            if (c.sails) {
                EXPECT_EQ(next, 0u);
                EXPECT_EQ(here->visits, departures + 1);
            } else {
                // Not sailing is no end: the convoy looks again after the purchase time. A
                // merchant's trading convoy is not drawn home the way a town trader's is.
                EXPECT_EQ(next, due + server.rules().tradeSystem.purchaseTime);
                EXPECT_EQ(convoy.getTown(), here);
                EXPECT_EQ(here->visits, departures);
            }
        });
        EXPECT_EQ(count(agreedActions(), Type::ConvoyMoveVia), c.sails ? 1u : 0u);
        if (c.sails) {
            m_world.run([&](Server::ServerData&, Database::World& w) {
                // The target is read in a run of its own, after the move has been delivered.
                EXPECT_EQ(convoyOf(w, c.owner, c.convoy).getTargetTown(), RuleWorld::trader(w, c.owner).homeTown.get());
            });
        }
    }
}

// Every town ranked, every market without wants or thresholds, no demand orders.
void plainMarkets(Database::World& w)
{
    // Amounts in stock are left as they are, so towns still differ in what they hold. Tests that
    // need a want or a surplus set it after this call, or it would be wiped out.
    for (std::size_t t = 0; t < RuleWorld::kTowns; ++t) {
        Town& town = RuleWorld::town(w, t);
        town.setRankValue(1);
        Database::TradeContainer& market = *town.market();
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            market.setStockThresholds(good, {0, 0, 0, 0});
            market.setValueC(good, 0);
        }
    }
}

TEST_F(ConvoyTradeAiTest, TradeAiMerchantSailsForTheMarketThatLacksItsSurplusWithWhatItBought)
{
    constexpr std::uint32_t kGood = 4;
    std::uint16_t departures = 0;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        plainMarkets(w);
        Convoy& convoy = convoyOf(w, Role::Merchant, kMerchantCaptained);
        Town& here = *convoy.getTown();
        ASSERT_EQ(&here, &RuleWorld::town(w, 1));
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            // Empties the hold, so that what lies in it at the end was bought in this run.
            convoy.cargo()->setGoods(good, 0, -1.0f);
        }
        // Town 1 has 300 of the good to spare; town 2 wants 80 of it, town 0 nothing.
        here.market()->setStockThresholds(kGood, {100, 100, 100, 100});
        // The stock of 400 less the threshold of 100 is the 300 to spare.
        here.market()->setGoods(kGood, 400, -1.0f);
        Database::TradeContainer& wanting = *RuleWorld::town(w, 2).market();
        wanting.setStockThresholds(kGood, {90, 90, 90, 90});
        // The threshold of 90 less the 10 in stock is a want of 80. It is smaller than the 300 on
        // offer, so the want decides how much is bought.
        wanting.setGoods(kGood, 10, -1.0f);
        departures = here.visits;
        // Makes sure that money does not limit the purchase.
        convoy.owner()->addMoney(1000000, 0);
        setOrder(convoy, kOrderTrading, kReady);
        EXPECT_EQ(runTradeAi(server, convoy, now(server)), 0u);
        EXPECT_EQ(convoy.cargo()->amount(kGood), 80u) << "bought what town 2 lacks";
        // Buying and leaving happen in the same run, so the cargo is checked on a convoy that has
        // already left its port.
        EXPECT_EQ(here.visits, departures + 1);
    });
    EXPECT_EQ(count(agreedActions(), Type::ConvoyMoveVia), 1u);
    m_world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(convoyOf(w, Role::Merchant, kMerchantCaptained).getTargetTown(), &RuleWorld::town(w, 2));
    });
}

TEST_F(ConvoyTradeAiTest, TradeAiMerchantWithoutAProfitableMarketTakesTheLargestSurplusOncePastTheIdleLimit)
{
    // The same convoy serves both passes. At 768 it stays in port, which leaves it there for the
    // pass at 769.
    for (const std::uint32_t lain : {768u, 769u}) {
        SCOPED_TRACE(testing::Message() << "lain " << lain);
        const bool sails = lain > 768;
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            // Repeated in each pass. With no wants anywhere no market pays, so the idle limit
            // alone decides whether the convoy sails.
            plainMarkets(w);
            // Nobody wants anything; town 2 holds the most.
            Convoy& convoy = convoyOf(w, Role::Merchant, kMerchantInTown1);
            setOrder(convoy, kOrderTrading, kReady);
            const std::uint32_t before = w.worldTime();
            w.setWorldTime(convoy.arrivalTime() + lain);
            const std::uint32_t due = now(server);
            const std::uint32_t next = runTradeAi(server, convoy, due);
            // Put back right after the event, so the moved clock does not reach the comparison
            // with the client.
            w.setWorldTime(before);
            EXPECT_EQ(next, sails ? 0u : due + server.rules().tradeSystem.purchaseTime);
        });
        EXPECT_EQ(count(agreedActions(), Type::ConvoyMoveVia), sails ? 1u : 0u);
        if (sails) {
            m_world.run([&](Server::ServerData&, Database::World& w) {
                EXPECT_EQ(convoyOf(w, Role::Merchant, kMerchantInTown1).getTargetTown(), &RuleWorld::town(w, 2));
            });
        }
    }
}

TEST_F(ConvoyTradeAiTest, TradeAiArrivalReviewsTheFleetAfterItsLastVoyages)
{
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        // Two full loads where the yard offers no ship: the convoy is sent home for one.
        Convoy& convoy = convoyOf(w, Role::Merchant, kMerchantThreeShips);
        // An empty yard rules out getting a ship there. A ship on offer could lead to a different
        // decision.
        ASSERT_TRUE(RuleWorld::town(w, 0).shipYard->ships().empty());
        convoy.setLoadHistory({100, 100, 40, 40, 40, 40, 40, 40});
        setOrder(convoy, kOrderTrading, kArrived);
        const std::uint32_t before = w.worldTime();
        // Exactly the interval since the last fleet review is not enough; the review below comes
        // one unit later.
        w.setWorldTime(convoy.fleetTime() + server.rules().tradeSystem.aiConvoySizeInterval);
        runTradeAi(server, convoy, now(server));
        EXPECT_EQ(convoy.state(), kOrderTrading) << "not yet due";
        w.setWorldTime(convoy.fleetTime() + server.rules().tradeSystem.aiConvoySizeInterval + 1);
        // The first run has already sold and moved the convoy on from arrived. It must be arrived
        // again, since the review belongs to the arrival.
        setOrder(convoy, kOrderTrading, kArrived);
        runTradeAi(server, convoy, now(server));
        w.setWorldTime(before);
        // The event changes the order itself. The mode is still ready, so the arrival was handled
        // as usual besides the review.
        EXPECT_EQ(convoy.state(), kOrderGoingHome);
        EXPECT_EQ(convoy.mode(), kReady);
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

// ---- The fleet in port ----

TEST_F(ConvoyTradeAiTest, TradeAiConvoySentHomeTakesTheFirstOfItsOwnersLaidUpShips)
{
    // The three references are taken before the ships leave the town's list, so each can be
    // followed to the convoy it joins.
    Core::RefPtr<Ship> players;
    Core::RefPtr<Ship> first;
    Core::RefPtr<Ship> second;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        // A reference to the live list and not a copy: it shrinks as ships join, from 3 to 1 by
        // the end of this run.
        const auto& laidUp = RuleWorld::town(w, 0).dataPart->laidUpShips;
        ASSERT_EQ(laidUp.size(), 3u);
        players = laidUp[0];
        first = laidUp[1];
        second = laidUp[2];
        // A value other than 0, so that the 0 found after the ship has joined and been armed is
        // known to come from that step.
        first->setValueQ(now(server) + 100);

        // Away from home it finds none.
        Convoy& away = convoyOf(w, Role::Merchant, kMerchantInTown1);
        setOrder(away, kOrderGoingHome, kArrived);
        Server::EventConvoyTradeAi awayEvent(&away, now(server));
        // Called on its own so that nothing else in the event can change the order. The convoy
        // keeps its order to go home, having found no ship.
        Server::DbAccess::joinHomeShip(awayEvent, server);
        EXPECT_EQ(away.state(), kOrderGoingHome);
        EXPECT_EQ(away.ships().size(), 1u);

        // Arriving at home, a small convoy takes the first of the merchant's ships, armed.
        Convoy& small = convoyOf(w, Role::Merchant, kMerchantAtHome);
        setOrder(small, kOrderGoingHome, kArrived);
        // Goes through the whole event, in contrast to the direct calls before and after, and so
        // shows that an arrival at home leads to the joining.
        runTradeAi(server, small, now(server));
        EXPECT_EQ(first->convoy(), &small);
        EXPECT_EQ(first->valueQ(), 0u);
        EXPECT_EQ(small.state(), kOrderTrading);
        EXPECT_EQ(small.mode(), kReady);

        // A convoy of three ships takes the next one as it is.
        Convoy& large = convoyOf(w, Role::Merchant, kMerchantThreeShips);
        setOrder(large, kOrderGoingHome, kArrived);
        Server::EventConvoyTradeAi largeEvent(&large, now(server));
        Server::DbAccess::joinHomeShip(largeEvent, server);
        EXPECT_EQ(second->convoy(), &large);
        // Its three ships and the one that joined.
        EXPECT_EQ(large.ships().size(), 4u);
        EXPECT_EQ(large.state(), kOrderTrading);

        EXPECT_EQ(players->convoy(), nullptr) << "another owner's ship stays";
        EXPECT_EQ(laidUp.size(), 1u);
    });
    // Read once and kept, because a second call would return nothing. The two transfers are for
    // the small and the large convoy, the one upgrade for the ship of the small one.
    const std::vector<std::uint8_t> read = agreedActions();
    EXPECT_EQ(count(read, Type::ShipTransfer), 2u);
    EXPECT_EQ(count(read, Type::ShipUpgrade), 1u);
    EXPECT_EQ(first->byteT(), 1) << "armed at level 1";
    EXPECT_EQ(second->byteT(), 0);
    players.reset();
    first.reset();
    second.reset();
}

TEST_F(ConvoyTradeAiTest, TradeAiUpgradesTheShipWithTheHighestNextLevelFirstOnTies)
{
    std::uint32_t top = 0;
    // The highest level comes from the rules, so the cases follow the data instead of a fixed
    // number.
    m_world.run([&](Server::ServerData& server, Database::World&) {
        const Shared::ShipTypeData* type = server.rules().shipType(kUpgradableType);
        ASSERT_NE(type, nullptr);
        top = type->upgradeLevels;
    });
    // The cases go down to top - 2, which would wrap around for a smaller top. The upper bound
    // keeps the levels within the byte they are cast to.
    ASSERT_GE(top, 2u);
    ASSERT_LT(top, 255u);
    struct Case {
        std::vector<std::uint32_t> levels;
        // Position of the ship expected to gain a level; empty when none can.
        std::optional<std::size_t> upgraded;
    };
    // In the first case the full ship is passed over and the earlier of two equal ships wins. In
    // the second and third the highest level that can still rise is chosen, wherever it stands. In
    // the last, with all three full, none is.
    const Case cases[] = {
        {{top, top - 1, top - 1}, 1},
        {{0, 1, 0}, 1},
        {{top - 2, top - 2, top - 1}, 2},
        {{top, top, top}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "levels " << c.levels[0] << " " << c.levels[1] << " " << c.levels[2]);
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Convoy& convoy = convoyOf(w, Role::Merchant, kMerchantThreeShips);
            for (std::size_t i = 0; i < 3; ++i) {
                Ship* ship = convoy.ships().at(i).get();
                // The starting levels go through the upgrade action too, so the client gets them
                // as well. The same three ships serve all cases, so this also lowers levels that
                // an earlier case has raised.
                Server::queueAction(server, new Server::ServerActionDbUpdate<Shared::DbActionShipUpgrade>(
                                                server, ship, static_cast<std::uint8_t>(c.levels[i])));
                // Set after the upgrade is queued and needed later: a ship that is not chosen must
                // still hold a value other than 0.
                ship->setValueQ(now(server) + 50);
            }
        });
        // Stops the test when the worlds differ here, since the choice below rests on the levels
        // being in place.
        ASSERT_TRUE(m_world.clientAgrees());
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            Convoy& convoy = convoyOf(w, Role::Merchant, kMerchantThreeShips);
            for (std::size_t i = 0; i < 3; ++i) {
                ASSERT_EQ(convoy.ships().at(i)->byteT(), c.levels[i]);
            }
            convoy.setFlags(kUpgradeWanted, true);
            Server::EventConvoyTradeAi event(&convoy, now(server));
            Server::DbAccess::upgradeBestShip(event, server);
            // The wish is used up even when no ship could be upgraded, as in the last case.
            EXPECT_EQ(convoy.flagWord() & kUpgradeWanted, 0);
        });
        EXPECT_TRUE(m_world.clientAgrees());
        m_world.run([&](Server::ServerData&, Database::World& w) {
            Convoy& convoy = convoyOf(w, Role::Merchant, kMerchantThreeShips);
            for (std::size_t i = 0; i < 3; ++i) {
                const Ship& ship = *convoy.ships().at(i);
                // An empty optional equals no index, so in the case without a candidate this is
                // false for all three ships.
                const bool upgraded = c.upgraded == i;
                EXPECT_EQ(ship.byteT(), c.levels[i] + (upgraded ? 1 : 0)) << "ship " << i;
                // The upgrade sets the value to 0 and leaves the others alone, so it tells the
                // chosen ship apart a second way.
                EXPECT_EQ(ship.valueQ() == 0, upgraded) << "ship " << i;
            }
        });
    }
}

// ---- Inland delivery ----

TEST_F(ConvoyTradeAiTest, TradeAiSendsTheCargoInlandByTrekWhereALandRouteLeads)
{
    Core::RefPtr<Convoy> carrier;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        // The land routes over every countryway of the rules.
        Database::TownSiteSet ways;
        // Puts each countryway of the rules into the set, so the routes do not depend on which
        // towns the small test world has opened up.
        for (std::size_t k = 0; k < server.rules().landRoutes.countryways.size(); ++k) {
            ways.set(static_cast<std::uint32_t>(k));
        }
        // The graph is given its world first and then rebuilt from the set of ways.
        server.seaMap().landRoutes().attach(&w);
        server.seaMap().landRoutes().rebuild(ways);
        Town& inland = RuleWorld::town(w, 0);
        // Turns town 0 into an inland town, which a convoy cannot reach by sea.
        inland.setStickyFlags(inland.stickyFlags() | Database::Town::kNoHarbour);
        carrier = &convoyOf(w, Role::Merchant, kMerchantInTown1);
        setOrder(*carrier, kOrderTrading, kArrived);
        // The convoy has arrived in town 1 but its target is still town 0. That difference is what
        // calls for a trek.
        carrier->setTargetTown(&inland);
        const std::uint32_t cargo = carrier->cargo()->total();
        ASSERT_GT(cargo, 0u);
        // The link is an index, with a negative value for no route. Without this check a missing
        // route would show up later as a puzzling sale in town 1.
        ASSERT_GE(server.seaMap().landRoutes().link(1, 0), 0) << "a land route from town 1 to town 0";
        ASSERT_EQ(carrier->getTargetTown(), &inland);
        // The event ends with the cargo on its way. As the dispatch cases above show, running it
        // again in this state would change nothing.
        EXPECT_EQ(runTradeAi(server, *carrier, now(server)), 0u);
        EXPECT_EQ(carrier->mode(), kCargoOnTrek);
        EXPECT_EQ(carrier->cargo()->total(), cargo) << "nothing sold here";
        const auto& treks = RuleWorld::trader(w, Role::Merchant).treks;
        ASSERT_FALSE(treks.empty());
        // Trek and convoy refer to the same cargo object, not to two copies, which is why the
        // convoy's total is unchanged.
        EXPECT_EQ(treks.back()->cargo(), carrier->cargo());
    });
    const std::vector<std::uint8_t> read = agreedActions();
    EXPECT_EQ(count(read, Type::TrekCreate), 1u);
    EXPECT_EQ(count(read, Type::TrekSend), 1u);

    // Without a way inland the convoy trades where it lies.
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        // Town 0 is still marked as having no harbour from the first run.
        Town& inland = RuleWorld::town(w, 0);
        Convoy& convoy = convoyOf(w, Role::Merchant, kMerchantCaptained);
        setOrder(convoy, kOrderTrading, kArrived);
        convoy.setTargetTown(&inland);
        Server::EventConvoyTradeAi event(&convoy, now(server));
        EXPECT_TRUE(Server::DbAccess::shouldUseTrek(event, server));
        // Rebuilding from an empty set of ways takes away the routes set up before, for the rest
        // of the test.
        server.seaMap().landRoutes().rebuild(Database::TownSiteSet{});
        EXPECT_FALSE(Server::DbAccess::shouldUseTrek(event, server));
        EXPECT_FALSE(Server::DbAccess::sendCargoByTrek(event, server));
        // The failed attempt makes the town where the convoy lies its target, so it no longer
        // heads for a place it cannot reach.
        EXPECT_EQ(convoy.getTargetTown(), convoy.getTown());

        // The target has to be set again because the call above replaced it. This time the whole
        // event runs, from the failed trek on to the sale.
        convoy.setTargetTown(&inland);
        const std::uint32_t due = now(server);
        // How long it stays depends on the captain's trade skill, which is not set here, so the
        // check asks for a later step and not for an exact one.
        EXPECT_GT(runTradeAi(server, convoy, due), due);
        EXPECT_EQ(convoy.mode(), kReady);
        EXPECT_EQ(convoy.cargo()->total(), 0u) << "sold here";
    });
    // Only the actions since the last reading are counted, so the trek of the first convoy does
    // not show up here.
    const std::vector<std::uint8_t> after = agreedActions();
    EXPECT_EQ(count(after, Type::TrekCreate), 0u);
    carrier.reset();
}

} // namespace
