// A sea battle's end: the retreat that loses the battle and the plunder it costs, the computer's
// ships that flee or surrender, the player's convoy that sinks whole, the convoys left without
// ships, the chronicle's line, the seats that select battle ships, and the client's world after
// every wind-up.
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/SeaBattleRules.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerMessages.h"
#include "server/World/WorldRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/SeaBattle/SeaBattleFields.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Database::SeaBattle;
using Database::SeaBattleShip;
using Database::Trader;
using Shared::Sv2ClActionType;
using TestSupport::RuleWorld;

// The plan's traders by index.
constexpr std::size_t kTownTrader = 0;
constexpr std::size_t kMerchant = 1;
constexpr std::size_t kPirate = 2;
constexpr std::size_t kPlayer = 3;

// The flight cases scale this value as kFullHull / 1000 * hull, which is exact: 99 gives 9900,
// just under a tenth, and 199 gives 19900, just under a fifth.
constexpr std::uint32_t kFullHull = 100000;
constexpr std::uint16_t kShipRoom = 100;
constexpr std::uint8_t kGuns = 4;
constexpr std::int32_t kCrew = 12000;
constexpr std::uint32_t kBigHold = 1000000;

// The battle's course and its retreat levels.
constexpr std::uint32_t kRunning = 4;
constexpr std::uint32_t kPlayerWon = 6;
constexpr std::uint32_t kPlayerLost = 7;
// Unlike the values above, this one is used as a request to applySeaBattleState, not as an
// outcome. While the battle is still running the request changes nothing, as the decisions test
// shows with {4, 8, 4}.
constexpr std::uint32_t kWindUp = 8;
// The value battle->state() keeps while nobody has retreated; a retreat level from 0 up replaces
// it.
constexpr std::uint32_t kNoRetreat = SeaBattle::kInitialState;
// Compared with the state of a single SeaBattleShip, not with the retreat level of the battle.
constexpr std::uint32_t kFleeing = 1;

// One side of the battle: a new convoy at sea of the plan's trader.
struct Side {
    // Index into the plan's traders, so the default side belongs to the player.
    std::size_t owner = kPlayer;
    std::uint32_t ships = 1;
    // Put on the convoy with setState() before the battle runs. Some endings depend on it, such as
    // those for raiders and guards.
    std::uint32_t task = Shared::kOrderNone;
};

// Built afresh for every run(). The battle is looked up again each time, but the convoy pointers
// were taken at construction and are never refreshed, so after a wind-up they may point to a
// convoy that is gone.
struct Records {
    SeaBattle* battle = nullptr; // none once wound up
    Database::Convoy* a = nullptr;
    Database::Convoy* b = nullptr;
};

// Makes all ships equal at full hull, so a test changes only the ship it is about and every other
// ship stays clear of the flight limits.
void fitOut(Database::Ship& ship)
{
    ship.applyUpgrade(1, kGuns, kFullHull, kShipRoom, 2);
    ship.setHitPoints(kFullHull);
    ship.setFlag(true);
    Shared::setShipCrew(ship, kCrew);
}

// Compares addresses only and never reads through the pointer, so it can be asked about a convoy
// that has already been destroyed.
bool holds(const Database::Trader& trader, const Database::Convoy* convoy)
{
    return std::any_of(trader.convoys.begin(), trader.convoys.end(),
                       [convoy](const auto& held) { return held.get() == convoy; });
}

// The rule world with a real-time battle of kind 0, running, between two new convoys at sea (A
// the first side), every ship of them fitted out alike and fighting, their holds empty.
class BattleWorld {
public:
    // The lambda fills the plan before the world starts: two convoys, their battle and a
    // SeaBattleShip for each ship. The sides are captured by value, so the temporaries that the
    // tests pass in need not outlive the call.
    BattleWorld(Side a, Side b)
        : m_world([a, b](TestSupport::TestWorld& plan) {
              Database::World& world = plan.world();
              plan.convoy({.owner = a.owner, .cell = {40, 40}, .cargo = true, .ships = a.ships, .captain = true})
                  .convoy({.owner = b.owner, .cell = {41, 40}, .cargo = true, .ships = b.ships});
              // The convoys just added are found again at indexes 4 and 5. A change in the number
              // of convoys the plan starts with would make these lines pick the wrong ones.
              Database::Convoy& first = plan.convoyAt(4);
              Database::Convoy& second = plan.convoyAt(5);
              auto battle = Core::makeRef<SeaBattle>();
              battle->initialize(&world, &first, &second, 0, SeaBattle::kUndecided);
              // The order matters to the tests: A's ships enter the battle's list first, then B's.
              // With one ship each, index 1 is B's ship; with two against three, B's are 2, 3 and
              // 4.
              for (Database::Convoy* convoy : {&first, &second}) {
                  for (const auto& ship : convoy->ships()) {
                      fitOut(*ship);
                      auto fighting = Core::makeRef<SeaBattleShip>();
                      fighting->initialize(battle.get(), ship.get());
                      battle->ships().push_back(fighting);
                  }
                  convoy->recalculate();
                  convoy->cargo()->clear();
                  // Set after recalculate(), so every test starts from exactly this capacity. The
                  // sunk ships test subtracts from it.
                  convoy->cargo()->setCapacity(kBigHold);
              }
              first.setState(a.task);
              second.setState(b.task);
              battle->setOutcome(kRunning);
              world.seaBattles().push_back(battle);
          }, RuleWorld::kNoRunAhead)
    {
        // The convoys are taken from the live battle on the server thread, while it still exists;
        // once the battle is wound up there would be no way to reach them through it.
        m_world.run([this](Server::ServerData&, Database::World& w) {
            m_a = w.seaBattles().front()->firstParty();
            m_b = w.seaBattles().front()->secondParty();
        });
    }

    RuleWorld& world() { return m_world; }

    // Runs on the server thread with the battle (while it lasts) and its convoys (compare the
    // convoys by address only once the battle is over: one may be gone).
    template <class F>
    void run(F&& f)
    {
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            // After the wind-up the list is empty and the battle is passed as null, which the
            // tests use as proof that it has ended.
            Records r{w.seaBattles().empty() ? nullptr : w.seaBattles().front().get(), m_a, m_b};
            f(server, w, r);
        });
    }

    // The battle's next update on the server.
    void update()
    {
        run([](Server::ServerData& server, Database::World&, Records& r) {
            ASSERT_NE(r.battle, nullptr);
            Server::DbAccess::updateSeaBattle(server, *r.battle);
        });
    }
    // The player's decision after the end, which winds the battle up; then the queued actions
    // run and the client's world must be the server's.
    ::testing::AssertionResult windUp()
    {
        run([](Server::ServerData& server, Database::World&, Records& r) {
            // A failed ASSERT leaves only this lambda. The request is then not sent and the caller
            // goes on, but the test is already marked as failed.
            ASSERT_NE(r.battle, nullptr);
            Server::DbAccess::applySeaBattleState(server, kWindUp, *r.battle);
        });
        m_world.harness().runPasses(1);
        return m_world.clientAgrees();
    }

    // Counts the actions of one type that the client has recorded, not the objects they name. One
    // ShipDestroy that covers two ships counts as 1.
    std::size_t told(Sv2ClActionType type) { return m_world.harness().client().fieldsOf(type).size(); }

private:
    RuleWorld m_world;
    Database::Convoy* m_a = nullptr;
    Database::Convoy* m_b = nullptr;
};

// The defeats posted on the server's queue, as (defeated, victor).
struct Defeats {
    // Raw addresses, kept for comparison only: a defeated convoy may be destroyed by the time a
    // test looks at them.
    std::vector<std::pair<const Database::Convoy*, const Database::Convoy*>> heard;
    Core::MessageQueue::ConnectionRef connection;

    void on(const Core::Message& message)
    {
        // The cast holds because listen() connects this handler to MsgConvoyDefeated::kId and to
        // no other message.
        const auto& defeat = static_cast<const Server::MsgConvoyDefeated&>(message);
        heard.emplace_back(defeat.defeated(), defeat.victor());
    }
    // The queue is given the address of this object, so a Defeats must stay where it is until
    // stop() has been called.
    void listen(BattleWorld& world)
    {
        world.run([this](Server::ServerData& server, Database::World&, Records&) {
            connection = server.messages().connect(Server::MsgConvoyDefeated::kId, this, &Defeats::on);
        });
    }
    // Has to be called before the test ends. The Defeats is declared after the world and is
    // therefore destroyed first, and the connection should be released on the server thread while
    // the world is still there.
    void stop(BattleWorld& world)
    {
        world.run([this](Server::ServerData&, Database::World&, Records&) { connection = {}; });
    }
};

// ---- the plunder factors ----

TEST(SeaBattlePlunderFactorTest, ThePirateClanTakesHalfWhatOtherWinnersTakeAndTheHighLevelsNothing)
{
    struct Case {
        std::uint32_t level;
        std::int32_t pirateClan;
        std::int32_t other;
    };
    // For levels 0 to 2 the pirate clan's factor is the level plus one and everyone else's is
    // twice that: level 2 gives 3 and 6. From level 3 on both are zero.
    const Case cases[] = {{0, 1, 2}, {1, 2, 4}, {2, 3, 6}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Server::DbAccess::plunderFactor(c.level, true), c.pirateClan) << c.level;
        EXPECT_EQ(Server::DbAccess::plunderFactor(c.level, false), c.other) << c.level;
    }
}

// ---- the retreat ----

TEST(SeaBattleWindUpTest, ARetreatLosesTheBattleInTheNextUpdateAndItsLevelSetsThePlunder)
{
    struct Case {
        std::size_t winner;
        std::uint32_t level;
        std::int32_t factor;
    };
    // Level 2 is left out because it can also take ships, while this test expects no prizes; the
    // next test covers it. The factors repeat those of the plunder factor test: a merchant at
    // level 1 has 4, a pirate 2.
    const Case cases[] = {
        {kMerchant, 0, 2}, {kMerchant, 1, 4}, {kMerchant, 3, 0}, {kPirate, 0, 1}, {kPirate, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "winner " << c.winner << ", level " << c.level);
        BattleWorld world({.owner = kPlayer, .ships = 2}, {.owner = c.winner});
        // The player's hold holds more of the cheapest good than the plunder's budget buys.
        std::uint32_t good = 0;
        std::uint32_t bought = 0;
        world.run([&](Server::ServerData& server, Database::World&, Records& r) {
            const Shared::DataMgr& rules = server.rules();
            std::int32_t cheapest = 0;
            for (std::uint32_t g = 0; g < Database::kGoodCount; ++g) {
                // Goods without a positive price are skipped, since the price is used as a divisor
                // below. The strict comparison keeps the lower index when two prices are equal.
                if (rules.standardPrice(g) > 0 && (cheapest == 0 || rules.standardPrice(g) < cheapest)) {
                    good = g;
                    cheapest = rules.standardPrice(g);
                }
            }
            ASSERT_GT(cheapest, 0);
            // The budget is the player's rank times the factor, widened to 64 bits before
            // multiplying so that it can't overflow. Dividing by the price rounds down: a rank of
            // 500 with factor 2 and a price of 30 would buy 33. Factor 0 buys nothing.
            const std::int64_t budget = std::int64_t{Shared::DbAccess::playerRank(rules, r.a->owner())} * c.factor;
            bought = static_cast<std::uint32_t>(budget / rules.standardPrice(good));
            // The hold gets 25 more than the budget can buy, so the budget and not the stock
            // limits the plunder, and 25 must be left over in every case, including those with
            // factor 0.
            r.a->cargo()->setGoods(good, bought + 25, 9.0f);
            // The battle's state carries the retreat level. Setting it is all a retreat needs
            // here; the update on the next line turns it into a defeat.
            r.battle->setState(c.level);
            Server::DbAccess::updateSeaBattle(server, *r.battle);
            EXPECT_EQ(r.battle->outcome(), kPlayerLost);
            EXPECT_EQ(r.battle->resultSide(), 2) << "side B";
            // When nothing can be bought the list must be empty, rather than hold an entry with
            // amount 0.
            const std::vector<SeaBattle::BootyEntry> expected =
                bought > 0 ? std::vector<SeaBattle::BootyEntry>{{good, bought}} : std::vector<SeaBattle::BootyEntry>{};
            EXPECT_EQ(r.battle->booty(), expected);
            EXPECT_TRUE(r.battle->prizeShips().empty());
            EXPECT_EQ(r.a->ships().size(), 2u) << "a retreat keeps the ships afloat";
        });
        // Guards the test itself: if the rank were too low to buy a single unit, the checks on the
        // booty would pass without proving any plunder.
        if (c.factor > 0) {
            EXPECT_GT(bought, 0u) << "the case buys something";
        }
        EXPECT_TRUE(world.windUp());
        world.run([&](Server::ServerData& server, Database::World& w, Records& r) {
            EXPECT_EQ(r.battle, nullptr);
            // Exactly the surplus stays behind. The winner's hold started empty, so it must now
            // contain the plunder and nothing else.
            EXPECT_EQ(r.a->cargo()->amount(good), 25u);
            EXPECT_EQ(r.b->cargo()->amount(good), bought);
            EXPECT_EQ(server.pauseReasons() & Server::ServerData::kSeaBattlePause, 0u)
                << "no real-time battle is left";
            EXPECT_TRUE(holds(RuleWorld::trader(w, RuleWorld::Role::Player), r.a));
        });
    }
}

TEST(SeaBattleWindUpTest, ARetreatAtLevelTwoTakesShipsWhenTheGoodsLeaveBudgetOver)
{
    // The player has a single ship, so taking it as a prize also ends his convoy. That is why this
    // test listens for the defeat as well.
    BattleWorld world({.owner = kPlayer, .ships = 1}, {.owner = kMerchant});
    Defeats defeats;
    defeats.listen(world);
    world.run([](Server::ServerData& server, Database::World&, Records& r) {
        r.battle->setState(2);
        Server::DbAccess::updateSeaBattle(server, *r.battle);
        ASSERT_EQ(r.battle->outcome(), kPlayerLost);
        ASSERT_EQ(r.battle->prizeShips().size(), 1u) << "an empty hold leaves the whole budget";
        // The prize is the loser's own ship object, not a copy, and it is still in his convoy at
        // this point; the wind-up hands it over.
        EXPECT_EQ(r.battle->prizeShips().front().get(), r.a->ships().front().get());
    });
    EXPECT_TRUE(world.windUp());
    world.run([&](Server::ServerData&, Database::World& w, Records& r) {
        EXPECT_EQ(r.b->ships().size(), 2u) << "the prize sails with the winner";
        // The player's convoy may be gone from here on, so r.a is compared by address and never
        // read.
        EXPECT_FALSE(holds(RuleWorld::trader(w, RuleWorld::Role::Player), r.a)) << "no ship left";
        ASSERT_EQ(defeats.heard.size(), 1u);
        EXPECT_EQ(defeats.heard.front().first, r.a);
        EXPECT_EQ(defeats.heard.front().second, r.b);
    });
    defeats.stop(world);
    EXPECT_EQ(world.told(Sv2ClActionType::ConvoyDestroy), 1u);
}

// ---- flight and surrender ----

TEST(SeaBattleWindUpTest, AComputerShipBelowATenthFleesButNotFromARaiderNorAPirateWhichSurrendersInstead)
{
    struct Case {
        const char* name;
        Side computer;
        std::uint32_t hull;  // of the computer's ship, in thousandths of its maximum
        std::int32_t crew;   // of the computer's ship
        std::uint32_t flight; // of the computer's ship afterwards
        std::uint32_t outcome;
        std::uint32_t level;
    };
    // The limits are strict: 99 thousandths flees and 100 fights on. A pirate fights on at 99
    // while manned; without a crew it gives up below 200. Retreat level 4 stands for the
    // merchant's flight and 5 for the pirate's surrender.
    const Case cases[] = {
        {"a merchant below a tenth", {kMerchant}, 99, kCrew, kFleeing, kPlayerWon, 4},
        {"a merchant at a tenth", {kMerchant}, 100, kCrew, 0, kRunning, kNoRetreat},
        {"a raider below a tenth", {kTownTrader, 1, Shared::kOrderRaider}, 99, kCrew, 0, kRunning, kNoRetreat},
        {"a pirate below a tenth, manned", {kPirate}, 99, kCrew, 0, kRunning, kNoRetreat},
        {"a pirate below a fifth, unmanned", {kPirate}, 199, 0, kFleeing, kPlayerWon, 5},
        {"a pirate at a fifth, unmanned", {kPirate}, 200, 0, 0, kRunning, kNoRetreat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleWorld world({.owner = kPlayer}, c.computer);
        world.run([&](Server::ServerData& server, Database::World&, Records& r) {
            Database::Ship& ship = *r.b->ships().front();
            ship.setHitPoints(kFullHull / 1000 * c.hull);
            Shared::setShipCrew(ship, c.crew);
            // Forty units of good 3 at a price above zero make both endings visible: the surrender
            // lists them as booty, and the flight brings their price down to zero.
            r.b->cargo()->setGoods(3, 40, 7.0f);
            Server::DbAccess::updateSeaBattle(server, *r.battle);
            // Index 1 is the computer's ship, because side A's only ship was added to the battle
            // first.
            EXPECT_EQ(r.battle->ships().at(1)->state(), c.flight);
            EXPECT_EQ(r.battle->outcome(), c.outcome);
            EXPECT_EQ(r.battle->state(), c.level);
            // Checked for every case: the update advances the step whether or not it ends the
            // battle.
            EXPECT_EQ(r.battle->battleStep(), 1u);
            // Leaves only the lambda. Cases that are still running have no winner or booty to
            // check, and the wind-up below is skipped for them by its own condition.
            if (c.outcome != kPlayerWon) {
                return;
            }
            EXPECT_EQ(r.battle->resultSide(), 1);
            if (c.level == 5) {
                // The pirate gives up its ship and its hold.
                EXPECT_EQ(r.battle->prizeShips().size(), 1u);
                // The extra parentheses keep the commas inside the braces from being read as
                // separate macro arguments.
                EXPECT_EQ(r.battle->booty(), (std::vector<SeaBattle::BootyEntry>{{3, 40}}));
            } else {
                // The merchant's hold is open to the player.
                EXPECT_TRUE(r.battle->bootyTaken());
                EXPECT_EQ(r.b->cargo()->price(3), 0.0f);
            }
        });
        if (c.outcome == kPlayerWon) {
            EXPECT_TRUE(world.windUp());
            world.run([&](Server::ServerData&, Database::World&, Records& r) {
                EXPECT_EQ(r.a->valueO(), 1u) << "a victory counted";
                // The surrendered pirate ship joins the player's single one, which makes two. A
                // merchant that fled adds none.
                EXPECT_EQ(r.a->ships().size(), c.level == 5 ? 2u : 1u);
                // The surrendered hold moves over by itself at the wind-up. The merchant's was
                // only opened to the player, and since the test takes nothing from it, the amount
                // stays 0.
                EXPECT_EQ(r.a->cargo()->amount(3), c.level == 5 ? 40u : 0u);
            });
        }
    }
}

// ---- the player's convoy lost whole ----

TEST(SeaBattleWindUpTest, LosingToARaiderOrWhileGuardingSinksThePlayersWholeConvoy)
{
    struct Case {
        const char* name;
        Side player;
        Side computer;
        bool sunk;
    };
    // Either condition is enough alone: an opponent on the raider task, or the player's own convoy
    // on the guarding task. The last case is the control, where the same retreat sinks nothing.
    const Case cases[] = {
        {"against a raider", {kPlayer, 2}, {kTownTrader, 1, Shared::kOrderRaider}, true},
        {"guarding", {kPlayer, 2, Shared::kOrderGuarding}, {kMerchant}, true},
        {"against a merchant", {kPlayer, 2}, {kMerchant}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleWorld world(c.player, c.computer);
        Defeats defeats;
        defeats.listen(world);
        world.run([&](Server::ServerData& server, Database::World&, Records& r) {
            r.a->cargo()->setGoods(5, 30, 8.0f);
            // Level 3 has plunder factor 0, so neither goods nor ships are taken. Whatever
            // disappears from the hold is therefore due to the sinking alone.
            r.battle->setState(3); // retreated, without plunder
            Server::DbAccess::updateSeaBattle(server, *r.battle);
            ASSERT_EQ(r.battle->outcome(), kPlayerLost);
            for (const auto& ship : r.a->ships()) {
                // Compares the two truth values for each ship, so either the whole convoy is at
                // zero or none of it is.
                EXPECT_EQ(ship->hitPoints() == 0, c.sunk);
            }
            EXPECT_EQ(r.a->cargo()->total(), c.sunk ? 0u : 30u) << "a sunk hold keeps nothing";
        });
        EXPECT_TRUE(world.windUp());
        world.run([&](Server::ServerData&, Database::World& w, Records& r) {
            EXPECT_EQ(holds(RuleWorld::trader(w, RuleWorld::Role::Player), r.a), !c.sunk);
            // The defeat is posted only when the convoy is lost. A lost battle that leaves the
            // player his ships posts nothing.
            EXPECT_EQ(defeats.heard.size(), c.sunk ? 1u : 0u);
        });
        defeats.stop(world);
    }
}

TEST(SeaBattleWindUpTest, SunkShipsLeaveAConvoyThatKeepsOthers)
{
    BattleWorld world({.owner = kPlayer, .ships = 2}, {.owner = kMerchant, .ships = 3});
    world.run([](Server::ServerData& server, Database::World&, Records& r) {
        // The merchant lost two of its three ships, the player both of his.
        r.b->ships().at(0)->setHitPoints(0);
        r.b->ships().at(2)->setHitPoints(0);
        r.a->ships().at(0)->setHitPoints(0);
        r.a->ships().at(1)->setHitPoints(0);
        // The battle lists the player's two ships first, so 2 and 4 are the merchant's ships 0 and
        // 2, the ones given zero hit points above. The two lists have to be marked to match.
        r.battle->ships().at(2)->setState(SeaBattleShip::kStateSinking);
        r.battle->ships().at(4)->setState(SeaBattleShip::kStateSinking);
        Server::DbAccess::updateSeaBattle(server, *r.battle);
        EXPECT_EQ(r.battle->outcome(), kPlayerLost);
        // Two ships at 100 each are taken off the capacity of 1000000, leaving 999800. This
        // already holds after the update, before the wind-up removes the ships.
        EXPECT_EQ(r.b->cargo()->capacity(), kBigHold - 2u * kShipRoom) << "the sunk ships' room is gone";
    });
    EXPECT_TRUE(world.windUp());
    world.run([](Server::ServerData&, Database::World& w, Records& r) {
        EXPECT_EQ(r.b->ships().size(), 1u);
        EXPECT_TRUE(holds(RuleWorld::trader(w, RuleWorld::Role::Merchant), r.b));
        EXPECT_FALSE(holds(RuleWorld::trader(w, RuleWorld::Role::Player), r.a));
    });
    // The total also shows that the player's two ships bring no ShipDestroy of their own; they go
    // with his convoy.
    EXPECT_EQ(world.told(Sv2ClActionType::ShipDestroy), 1u) << "one action names both wrecks";
}

// ---- the decisions ----

TEST(SeaBattleWindUpTest, TheDecisionsMoveTheBattleOnAndTheLastRealTimeBattleReleasesTheWorld)
{
    BattleWorld world({.owner = kPlayer}, {.owner = kMerchant});
    struct Case {
        std::uint32_t from;
        std::uint32_t request;
        std::uint32_t to;
    };
    // Requests a state does not take change nothing.
    const Case cases[] = {
        {0, 2, 0}, {0, 1, 3}, {3, 9, 4}, {4, 8, 4}, {4, 1, 4}, {5, 7, 7}, {5, 1, 5},
    };
    for (const Case& c : cases) {
        world.run([&](Server::ServerData& server, Database::World&, Records& r) {
            // Each case forces its own starting state, so the cases do not build on one another.
            r.battle->setOutcome(c.from);
            Server::DbAccess::applySeaBattleState(server, c.request, *r.battle);
            EXPECT_EQ(r.battle->outcome(), c.to) << c.from << " asked " << c.request;
        });
    }
    world.run([](Server::ServerData& server, Database::World&, Records&) {
        // The pause and the saved speed are set by hand so that the release can be seen: the flag
        // must be cleared, and the saved 3 must come back. The other pause reasons are kept by the
        // bitwise or.
        server.setPauseReasons(server.pauseReasons() | Server::ServerData::kSeaBattlePause);
        server.savedSpeeds()[0] = 3;
    });
    EXPECT_TRUE(world.windUp()) << "a won or lost battle is wound up on any request";
    world.run([](Server::ServerData& server, Database::World& w, Records&) {
        EXPECT_TRUE(w.seaBattles().empty());
        EXPECT_EQ(server.pauseReasons() & Server::ServerData::kSeaBattlePause, 0u);
    });
    EXPECT_EQ(world.told(Sv2ClActionType::SeaBattleDestroy), 1u);
    // The client may have been sent several speeds, so the latest is read. It must be the 3 saved
    // in slot 0 above.
    EXPECT_EQ(world.world().harness().client().fieldsOf(Sv2ClActionType::SystemSpeed).back(), "u8 3");
}

// ---- the chronicle ----

TEST(SeaBattleWindUpTest, TheChronicleNamesTheEndByTheKindsOfBothOwners)
{
    // No fight is needed here, so the plain rule world is enough; each case builds its own convoys
    // and battle and calls the chronicle rule directly.
    RuleWorld world;
    struct Case {
        std::uint32_t winnerKind;
        std::uint32_t winnerTask;
        std::uint32_t loserKind;
        std::uint32_t loserTask;
        bool winnerIsA;
        int kind; // -1: no line
        const char* value; // "winner" or "loser" for the owner's id, else 0
        std::uint16_t word;
        // Names the source of the entry's extra byte: the winner's family name (7), the loser's
        // (9) or the index of the loser's home town. Empty means 0.
        const char* byte;
    };
    // Convoy names: the winner's 11, the loser's 22. Home towns: the winner's 1, the loser's 2.
    const Case cases[] = {
        {0, 0, 2, 0, true, 34, "", 1, "loser name"},
        {0, 6, 2, 0, true, -1, "", 0, ""},
        {0, 0, 4, 0, true, 38, "", 0, "loser home"},
        {1, 0, 4, 0, true, 38, "", 0, "loser home"},
        {0, 6, 5, 0, true, 35, "loser", 22, ""},
        {0, 0, 5, 0, true, -1, "", 0, ""},
        {1, 0, 2, 0, true, 33, "winner", 0, "loser name"},
        {2, 0, 1, 0, true, 30, "loser", 0, "winner name"},
        {2, 0, 5, 0, true, 29, "loser", 22, "winner name"},
        {2, 0, 0, 0, true, 31, "", 2, "winner name"},
        {2, 0, 0, 6, true, -1, "", 0, ""},
        {5, 0, 2, 0, true, 63, "winner", 11, "loser name"},
        {5, 0, 2, 0, false, 32, "winner", 11, "loser name"},
        {5, 0, 4, 0, true, 38, "", 0, "loser home"},
        {5, 0, 0, 6, true, 36, "winner", 11, ""},
        {5, 0, 0, 0, true, -1, "", 0, ""},
        {5, 0, 1, 0, true, -1, "", 0, ""},
    };
    world.run([&](Server::ServerData& server, Database::World& w) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.winnerKind << "/" << c.winnerTask << " beat " << c.loserKind << "/"
                                            << c.loserTask);
            // Two real traders of the world are given the kinds, towns and names of the case, so
            // what is overwritten has to be saved first and put back at the end of each round.
            Trader& winnerOwner = *w.traders().at(0);
            Trader& loserOwner = *w.traders().at(1);
            const auto keep = [](Trader& t) { return std::make_tuple(t.kind, t.homeTown, t.nameBytes); };
            const auto saved = std::make_pair(keep(winnerOwner), keep(loserOwner));
            winnerOwner.kind = c.winnerKind;
            winnerOwner.homeTown = &RuleWorld::town(w, 1);
            winnerOwner.nameBytes.familyName = 7;
            loserOwner.kind = c.loserKind;
            loserOwner.homeTown = &RuleWorld::town(w, 2);
            loserOwner.nameBytes.familyName = 9;
            // These convoys are never added to the world; the local references keep them alive for
            // one case.
            auto winner = Core::makeRef<Database::Convoy>();
            auto loser = Core::makeRef<Database::Convoy>();
            winner->initialize(&winnerOwner, nullptr, 11);
            loser->initialize(&loserOwner, nullptr, 22);
            winner->setState(c.winnerTask);
            loser->setState(c.loserTask);
            auto battle = Core::makeRef<SeaBattle>();
            if (c.winnerIsA) {
                battle->initialize(&w, winner.get(), loser.get(), 0, SeaBattle::kNoOutcome);
            } else {
                battle->initialize(&w, loser.get(), winner.get(), 0, SeaBattle::kNoOutcome);
            }
            // The chronicle grows from case to case, so a new line is recognised by the change in
            // size and not by the total.
            const std::size_t before = w.chronicle().entries.size();
            Server::DbAccess::chronicleBattleEnd(loser.get(), winner.get(), server.context(), *battle);
            EXPECT_EQ(w.chronicle().entries.size(), c.kind < 0 ? before : before + 1);
            // Without the size check, a missing line would make back() read an entry of an earlier
            // case, or read from an empty list.
            if (c.kind >= 0 && w.chronicle().entries.size() == before + 1) {
                const Database::ChronicleEntry& entry = w.chronicle().entries.back();
                EXPECT_EQ(entry.kind, c.kind);
                const std::string value = c.value;
                EXPECT_EQ(entry.value, value == "winner" ? winnerOwner.id() : value == "loser" ? loserOwner.id() : 0u);
                EXPECT_EQ(entry.word, c.word);
                const std::string byte = c.byte;
                const std::uint8_t expectedByte = byte == "loser name"    ? 9
                                                  : byte == "winner name" ? 7
                                                  : byte == "loser home"  ? RuleWorld::town(w, 2).index
                                                                          : 0;
                EXPECT_EQ(entry.extra, expectedByte);
            }
            battle->dissolve();
            // The order of the members must be the one keep() used to pack them. The checks above
            // are all EXPECTs, which do not leave the loop, so a failed case still restores the
            // traders before the next one.
            std::tie(winnerOwner.kind, winnerOwner.homeTown, winnerOwner.nameBytes) = saved.first;
            std::tie(loserOwner.kind, loserOwner.homeTown, loserOwner.nameBytes) = saved.second;
        }
    });
}

// ---- the seats ----

TEST(SeaBattleWindUpTest, ASecondSeatOfTheCompanyCannotTakeAHeldShipAlsoAfterAnotherClientLeft)
{
    BattleWorld world({.owner = kPlayer, .ships = 2}, {.owner = kMerchant});
    constexpr std::uint64_t kHost = 0x100;
    constexpr std::uint64_t kGuest = 0x200;
    constexpr std::uint64_t kSecondSeat = 0x300;
    world.run([](Server::ServerData& server, Database::World& w, Records& r) {
        Server::ClientList& clients = server.clients();
        Shared::ClientInfo info;
        // The clients take slots 0, 1 and 2 in this order; the links and checks below address them
        // by slot, not by peer id.
        for (std::uint64_t guid : {kHost, kGuest, kSecondSeat}) {
            info.peerId = guid;
            clients.add(info);
        }
        Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
        clients.linkTrader(0, &player);
        clients.linkTrader(1, &RuleWorld::trader(w, RuleWorld::Role::Merchant));
        clients.linkTrader(2, &player);
        // The guest leaves: two clients in a table of three slots.
        clients.remove(kGuest);
        ASSERT_EQ(clients.count(), 2u);
        SeaBattleShip* held = r.battle->ships().at(0).get();
        EXPECT_TRUE(Server::DbAccess::checkShipSelection(server, held, 2)) << "the last slot is a seat";
        // The second seat is made the holder directly, so the refusals that follow depend only on
        // what the slot records.
        clients.at(2)->battleShip = held;
        EXPECT_FALSE(Server::DbAccess::checkShipSelection(server, held, 0));
        // Selecting runs into the same refusal as checking, and each of the two calls reports it
        // to the client, which explains the two messages expected below.
        EXPECT_FALSE(Server::DbAccess::selectBattleShip(server, held, &player, 0));
        // The other ship is free, so the same seat that was just refused can take it: the refusal
        // is about the ship, not the seat.
        EXPECT_TRUE(Server::DbAccess::selectBattleShip(server, r.battle->ships().at(1).get(), &player, 0));
        // Refused like the others but without a message, as the list below has entries only for
        // the two refusals of seat 0.
        EXPECT_FALSE(Server::DbAccess::checkShipSelection(server, held, 3)) << "beyond the table";
    });
    world.world().harness().runPasses(1);
    EXPECT_EQ(world.world().harness().client().fieldsOf(Sv2ClActionType::MessageSelectionFailed),
              (std::vector<std::string>{"u8 0, u8 2", "u8 0, u8 2"}))
        << "the requesting seat, then the seat that holds the ship";
}

} // namespace
