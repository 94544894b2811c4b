// How a sea battle begins: who may fight whom, which battles the player fights in real time
// (the clock waits for his decision, then runs at the first battle speed; only a player seated at
// the game decides, any other battle is resolved while the world runs on), the sides, slots,
// points and headings of each situation, the wind, the chronicle's line about a raided trade
// route, and the callers that start a battle at a blockaded town and on leaving one.
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Mover.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/SeaBattleCreate.h"
#include "server/Battles/SeaBattleRules.h"
#include "server/Battles/SeaBattleSeats.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SyncSet.h"
#include "server/Fleet/ConvoyOrders.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/World/ServerSeaMap.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/SeaBattle/BattleConvoyFields.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/SeaBattle/SeaBattleGeometry.h"
#include "support/RuleWorld.h"
#include "support/SeatedPlayer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Database::Convoy;
using Server::ServerActionSeaBattleSendCreate;
using Shared::Sv2ClActionType;
using TestSupport::RuleWorld;
using Role = RuleWorld::Role;

// Both sides carry this mode from the moment a battle begins, and a convoy that already has it is
// refused as attacker or defender. The tests therefore also set it by hand to make a convoy busy
// without staging a battle for it.
constexpr std::uint32_t kInBattle = Shared::kConvoyInSeaBattle;
// Convoy states that steer the choice between the two ways of fighting. With the player seated,
// his convoy at sea with state 0 or 8 gets a real-time battle, while state 3 leaves it to the
// rules, whether he attacks or is attacked.
constexpr std::uint32_t kTaskNone = 0;
constexpr std::uint32_t kTaskRoute = 3;
constexpr std::uint32_t kTaskEscort = 8;
// The kind an entry must carry in the chronicle when a raid on a route convoy is told.
constexpr std::uint8_t kChronicleRouteAttack = 64;
// Three different headings, so that a swapped side or a forgotten half turn shows in the expected
// angles. All three are exact in binary, which lets the tests compare floats with EXPECT_EQ
// instead of a tolerance.
constexpr float kPlayerHeading = 0.5f;
constexpr float kPirateHeading = 2.0f;
constexpr float kMerchantHeading = 1.25f;

// Written into the pirate trader's name bytes by makeWorld and expected back in the extra field of
// the chronicle's entry.
constexpr std::uint8_t kPirateName = 7;
// Given to the player's first convoy at sea and expected back in the word field of the chronicle's
// entry.
constexpr std::int16_t kRouteConvoyName = 12;

// The convoys of the rule world as these tests use them, by owner and place in his list: the
// player's convoy in town 0 and his two at sea (the first named 12), one at sea on town 1's cell
// and one in town 0 without cargo; the merchant's in town 1 and his pair at sea; the pirates' at
// sea (their clan's name number 7). Every ship is armed, with 6 guns, the merchant's pair with 4
// and 8.
struct Convoys {
    // The pointers are borrowed from the traders' lists, which keep the ownership. The tests fetch
    // them again inside a run instead of carrying them from one run to the next.
    Convoy* playerInTown = nullptr;
    Convoy* player = nullptr;
    Convoy* playerSecond = nullptr;
    // Lying at sea on the town's own cell, it can be handed to onArrival at once, without sailing
    // there first.
    Convoy* playerAtTown1 = nullptr;
    Convoy* playerLeaving = nullptr;
    // Serves as the town's defence in the raid tests and as the convoy leaving port when the
    // pirates blockade town 1.
    Convoy* merchantInTown = nullptr;
    Convoy* merchant = nullptr;
    Convoy* pirates = nullptr;
};

// Picks the convoys by their place in the owner's list, so it depends on the order in which
// makeWorld adds them. A list that is too short makes at() throw instead of giving a bad pointer.
Convoys convoysOf(Database::World& w)
{
    const auto& player = RuleWorld::trader(w, Role::Player).convoys;
    const auto& merchant = RuleWorld::trader(w, Role::Merchant).convoys;
    const auto& pirate = RuleWorld::trader(w, Role::Pirate).convoys;
    // The values are matched to the fields of Convoys by position, so a field added or moved there
    // needs the same change here. A mix-up would compile, since all of them have one type.
    return {player.at(0).get(),   player.at(1).get(),   player.at(2).get(), player.at(3).get(), player.at(4).get(),
            merchant.at(0).get(), merchant.at(1).get(), pirate.at(0).get()};
}

// Clears the flag of each ship and leaves its gun number as it was. The flag alone is thus what
// makes a ship unarmed here: a disarmed convoy still has its 6 guns on paper, yet brings no ship
// into a battle.
void disarm(Convoy& convoy)
{
    for (const auto& ship : convoy.ships()) {
        ship->setFlag(false);
    }
}

// Builds the common starting position of the tests. The hook runs last, after the convoys have
// been added, armed, turned and named, so it may override any of this, and a convoy it adds gets
// index 8.
std::unique_ptr<RuleWorld> makeWorld(const RuleWorld::Extend& more = {})
{
    return std::make_unique<RuleWorld>([more](TestSupport::TestWorld& plan) {
        // The rule world brings convoys 0 to 3 itself, and the four added here become 4 to 7. The
        // indexes below and the places read in convoysOf rest on this order, so a new convoy
        // belongs at the end.
        plan.convoy({.owner = 1, .cell = {36, 26}, .cargo = true, .ships = 2})
            .convoy({.owner = 3, .cell = {22, 22}, .cargo = true, .ships = 1})
            .convoy({.owner = 3, .cell = plan.townAt(1).mapNode.cell(), .ships = 1})
            .convoy({.owner = 3, .town = 0, .ships = 1});
        // Arms convoys 0 to 7 alike. A convoy added by the hook does not exist yet at this point
        // and has to be armed by the hook itself.
        for (std::size_t c = 0; c < 8; ++c) {
            for (const auto& ship : plan.convoyAt(c).ships()) {
                ship->setValueByte(6);
                ship->setFlag(true);
            }
        }
        // Has to follow the loop, which would otherwise set both ships back to 6. The weaker ship
        // stands first in the list on purpose: only then does a battle that puts the 8 guns before
        // the 4 differ from one that keeps the list's order.
        plan.convoyAt(4).ships().at(0)->setValueByte(4);
        plan.convoyAt(4).ships().at(1)->setValueByte(8);
        // Convoys 1, 6 and 7 are the player's and share one heading; 3 is the pirates' and 4 the
        // merchant's pair. The remaining ones keep what the rule world gave them, and no test
        // relies on their heading.
        plan.convoyAt(1).mover().setHeading(kPlayerHeading);
        plan.convoyAt(3).mover().setHeading(kPirateHeading);
        plan.convoyAt(4).mover().setHeading(kMerchantHeading);
        plan.convoyAt(6).mover().setHeading(kPlayerHeading);
        plan.convoyAt(7).mover().setHeading(kPlayerHeading);
        plan.convoyAt(1).setNameValue(kRouteConvoyName);
        plan.traderAt(2).nameBytes.familyName = kPirateName;
        // The default argument is an empty std::function, and calling that would throw.
        if (more) {
            more(plan);
        }
    });
}

// Gives null for an empty list as well as for two or more battles, so a single ASSERT_NE on the
// result proves that exactly one battle exists. The pointer is borrowed from the world.
Database::SeaBattle* onlyBattle(Database::World& w)
{
    return w.seaBattles().size() == 1 ? w.seaBattles().front().get() : nullptr;
}

// The convoy's ships that stand in the battle, in slot order.
std::vector<Database::Ship*> battleShips(const Database::SeaBattle& battle)
{
    std::vector<Database::Ship*> ships;
    for (const auto& ship : battle.ships()) {
        ships.push_back(ship->ship());
    }
    return ships;
}

// Looks at one bit of the pause reasons. The rule world is usually held by the system's pause too,
// so asking whether the server is paused at all would say nothing about the battle.
bool pausedForBattle(RuleWorld& world)
{
    return world.look([](Server::ServerData& server, Database::World&) {
        return (server.pauseReasons() & Server::ServerData::kSeaBattlePause) != 0;
    });
}

// ---- attack at sea ----

TEST(SeaBattleCreateTest, AnAttackAtSeaIsRefusedBetweenConvoysThatCannotFightEachOther)
{
    struct Case {
        const char* what;
        // The sides are functions rather than pointers because the table is written before the
        // world exists. They are resolved inside the run, from the convoys found there.
        std::function<Convoy*(const Convoys&)> attacker;
        std::function<Convoy*(const Convoys&)> defender;
        std::function<void(const Convoys&)> prepare;
    };
    const auto none = [](const Convoys&) {};
    const Case cases[] = {
        {"one owner's two convoys", [](const Convoys& c) { return c.player; },
         [](const Convoys& c) { return c.playerSecond; }, none},
        {"a defender lying in port", [](const Convoys& c) { return c.merchant; },
         [](const Convoys& c) { return c.playerInTown; }, none},
        {"an attacker lying in port", [](const Convoys& c) { return c.playerInTown; },
         [](const Convoys& c) { return c.merchant; }, none},
        {"no defender", [](const Convoys& c) { return c.merchant; }, [](const Convoys&) { return nullptr; }, none},
        {"a computer's convoy without an armed ship attacking", [](const Convoys& c) { return c.merchant; },
         [](const Convoys& c) { return c.player; }, [](const Convoys& c) { disarm(*c.merchant); }},
        {"a defender in a battle already", [](const Convoys& c) { return c.merchant; },
         [](const Convoys& c) { return c.player; }, [](const Convoys& c) { c.player->setMode(kInBattle); }},
        {"an attacker in a battle already", [](const Convoys& c) { return c.merchant; },
         [](const Convoys& c) { return c.player; }, [](const Convoys& c) { c.merchant->setMode(kInBattle); }},
    };
    // One world serves all cases, since a refused attack leaves no battle behind and the loop
    // undoes what the preparation changed.
    const auto world = makeWorld();
    for (const Case& c : cases) {
        world->run([&](Server::ServerData& server, Database::World& w) {
            const Convoys convoys = convoysOf(w);
            // Undoes the case before. The preparations touch the mode and the flags of these two
            // convoys and nothing else, so putting both back to armed and at sea is enough.
            for (Convoy* convoy : {convoys.player, convoys.merchant}) {
                convoy->setMode(Shared::kConvoyAtSea);
                for (const auto& ship : convoy->ships()) {
                    ship->setFlag(true);
                }
            }
            // Must come after the reset above, which would otherwise wipe out the very condition
            // the case is about.
            c.prepare(convoys);
            EXPECT_FALSE(Server::DbAccess::startSeaBattle(server, c.attacker(convoys), c.defender(convoys)))
                << c.what;
            EXPECT_TRUE(w.seaBattles().empty()) << c.what;
        });
        EXPECT_FALSE(pausedForBattle(*world)) << c.what;
    }
    // Asked once at the end: a refusal that had changed something on the server without telling
    // the client would show up here for any of the cases.
    EXPECT_TRUE(world->clientAgrees());
}

// A convoy whose route ends in a free port is taken in by the step's actions, which apply after
// the step's events: a pursuer that comes alongside in those events finds it sheltered, and the
// convoy lies in port afterwards, trading, not in a battle that would put it back at sea without
// a course.
TEST(SeaBattleCreateTest, AConvoyThatHasReachedAFreePortIsNoLongerMetAtSeaInThatStep)
{
    // FreePort and AtSea both report an arrival, with and without a target town. None reports no
    // arrival, which shows that lying on the port's cell does not shelter a convoy by itself.
    enum class Arrival { FreePort, AtSea, None };
    struct Case {
        const char* what;
        Arrival arrival;
        bool merchantAttacks;
        bool begins;
    };
    const Case cases[] = {
        {"the merchant puts into a free port and is attacked", Arrival::FreePort, false, false},
        {"the merchant puts into a free port and attacks", Arrival::FreePort, true, false},
        {"the merchant's route ends at sea", Arrival::AtSea, false, true},
        {"the merchant lies on the port's cell without arriving", Arrival::None, false, true},
    };
    // The merchant's third convoy, armed, lies at sea on town 1's cell, bound for the town.
    const auto atPort = [](Database::World& w) { return RuleWorld::trader(w, Role::Merchant).convoys.at(2).get(); };
    for (const Case& c : cases) {
        // A fresh world for each case, because the cases end either in a battle or in port. The
        // hook's convoy becomes number 8 of the plan and the third in the merchant's list, after
        // the one in town 1 and the pair at sea.
        const auto world = makeWorld([](TestSupport::TestWorld& plan) {
            plan.convoy({.owner = 1, .cell = plan.townAt(1).mapNode.cell(), .cargo = true, .ships = 1});
            for (const auto& ship : plan.convoyAt(8).ships()) {
                ship->setValueByte(6);
                ship->setFlag(true);
            }
        });
        world->run([&](Server::ServerData& server, Database::World& w) {
            const Convoys convoys = convoysOf(w);
            Database::Town& port = RuleWorld::town(w, 1);
            // The AtSea case takes the merchant's pair, which lies away from the port; the other
            // two take the convoy on the town's cell. The second run has to make the same choice
            // to look at the same convoy.
            Convoy& merchant = c.arrival == Arrival::AtSea ? *convoys.merchant : *atPort(w);
            merchant.setMode(Shared::kConvoyAtSea);
            merchant.setState(Shared::kOrderTradingA);
            if (c.arrival == Arrival::FreePort) {
                // The target town is what turns the arrival into an entry into port. Without it
                // the same call to onArrival ends the route at sea, and the convoy can still be
                // attacked.
                merchant.setTargetTown(&port);
            }
            if (c.arrival != Arrival::None) {
                // Called in the same run as the attack below, so the entry into port is still
                // pending when the battle is asked for. Splitting the two over separate runs would
                // test a convoy already in port, which is a different refusal.
                server.seaMap().onArrival(merchant);
            }
            const bool begun = c.merchantAttacks ? Server::DbAccess::startSeaBattle(server, &merchant, convoys.pirates)
                                                 : Server::DbAccess::startSeaBattle(server, convoys.pirates, &merchant);
            EXPECT_EQ(begun, c.begins) << c.what;
        });
        ASSERT_TRUE(world->clientAgrees()) << c.what;
        // A second run, because the town, the mode and the battle are judged after the first
        // step's actions have been applied.
        world->run([&](Server::ServerData&, Database::World& w) {
            const Convoy& merchant = c.arrival == Arrival::AtSea ? *convoysOf(w).merchant : *atPort(w);
            if (c.begins) {
                const Database::SeaBattle* battle = onlyBattle(w);
                ASSERT_NE(battle, nullptr) << c.what;
                // In both cases that begin a battle the merchant is the one attacked, so it has to
                // be the second party.
                EXPECT_EQ(battle->secondParty(), &merchant) << c.what;
                EXPECT_EQ(merchant.getTown(), nullptr) << c.what;
                EXPECT_EQ(merchant.mode(), kInBattle) << c.what;
            } else {
                EXPECT_TRUE(w.seaBattles().empty()) << c.what;
                EXPECT_EQ(merchant.getTown(), &RuleWorld::town(w, 1)) << c.what;
                EXPECT_FALSE(Shared::isOnSeaMap(merchant)) << c.what;
                EXPECT_EQ(merchant.mode(), 0u) << c.what << ": its trade in port is due";
            }
        });
    }
}

// Runs nine cases twice, with the player seated and without him, each in a world of its own. It
// checks the parties, outcome, modes and slots within the step, then the pause, the speed message
// and the chronicle after the client has caught up.
TEST(SeaBattleCreateTest, AnAttackAtSeaIsFoughtInRealTimeWhenThePlayerMustDecide)
{
    struct Case {
        const char* what;
        Role attacker;
        Role defender;
        std::uint32_t playerTask;
        bool playerArmed;
        // What is expected with the player seated. Without him the expectation is false for every
        // case, whatever stands here.
        bool realTime;
        // How many ships each side brings, counting armed ones: the merchant's pair gives 2, the
        // player's and the pirates' convoys 1, and a disarmed player 0. The battle still begins
        // with that empty side.
        std::size_t attackerSlots;
        std::size_t defenderSlots;
    };
    const Case cases[] = {
        {"a computer trader meets a player's route convoy", Role::Merchant, Role::Player, kTaskRoute, true, false, 2,
         1},
        {"a computer trader meets a player's convoy without orders", Role::Merchant, Role::Player, kTaskNone, true,
         true, 2, 1},
        {"a player's unarmed convoy is attacked: its side is empty", Role::Merchant, Role::Player, kTaskNone, false,
         true, 2, 0},
        {"a player's escort", Role::Merchant, Role::Player, kTaskEscort, true, true, 2, 1},
        {"a player without orders attacks", Role::Player, Role::Merchant, kTaskNone, true, true, 1, 2},
        {"a player's unarmed convoy attacks", Role::Player, Role::Merchant, kTaskNone, false, true, 0, 2},
        {"a player on his route attacks", Role::Player, Role::Merchant, kTaskRoute, true, false, 1, 2},
        {"pirates attack a player's route convoy", Role::Pirate, Role::Player, kTaskRoute, true, false, 1, 1},
        {"pirates attack a player's convoy without orders", Role::Pirate, Role::Player, kTaskNone, true, true, 1, 1},
    };
    // Nobody at the game plays the unseated player: his convoys fight as the computer's do.
    for (const bool seated : {true, false}) {
        for (const Case& c : cases) {
            const bool realTime = seated && c.realTime;
            const std::string what = std::string(c.what) + (seated ? "" : ", the player not seated");
            const auto world = makeWorld();
            // The speed messages the client already has are counted before the player is seated,
            // so a message caused by the seating would count against the battle's as well.
            const std::size_t speedsBefore = world->harness().client().fieldsOf(Sv2ClActionType::SystemSpeed).size();
            // The lines the world's run ahead wrote are not the battle's.
            const std::size_t linesBefore =
                world->look([](Server::ServerData&, Database::World& w) { return w.chronicle().entries.size(); });
            const auto pick = [](const Convoys& convoys, Role role) {
                return role == Role::Player ? convoys.player : role == Role::Merchant ? convoys.merchant : convoys.pirates;
            };
            // Has to happen before the battle starts, since whether a player is there to decide is
            // settled at that moment and shows at once in realTime.
            if (seated) {
                TestSupport::seatPlayer(*world);
            }
            world->run([&](Server::ServerData& server, Database::World& w) {
                const Convoys convoys = convoysOf(w);
                convoys.player->setState(c.playerTask);
                if (!c.playerArmed) {
                    disarm(*convoys.player);
                }
                Convoy* attacker = pick(convoys, c.attacker);
                Convoy* defender = pick(convoys, c.defender);
                // A failed ASSERT leaves the lambda alone and not the test, so the checks below
                // the run still execute for that case.
                ASSERT_TRUE(Server::DbAccess::startSeaBattle(server, attacker, defender)) << what;
                // The battle exists at once: neither side can be drawn into a second one this step.
                Convoy* third = attacker != convoys.merchant && defender != convoys.merchant ? convoys.merchant
                                                                                              : convoys.pirates;
                EXPECT_FALSE(Server::DbAccess::startSeaBattle(server, third, attacker)) << what;
                EXPECT_FALSE(Server::DbAccess::startSeaBattle(server, third, defender)) << what;
                const Database::SeaBattle* battle = onlyBattle(w);
                ASSERT_NE(battle, nullptr) << what;
                EXPECT_EQ(battle->firstParty(), attacker) << what;
                EXPECT_EQ(battle->secondParty(), defender) << what;
                EXPECT_EQ(battle->kind(), 0) << what;
                EXPECT_EQ(battle->realTime(), realTime) << what;
                // 0 is the undecided outcome of a battle that waits for the player, 5 that of a
                // battle handed to the rules from the start.
                EXPECT_EQ(battle->outcome(), realTime ? 0u : 5u) << what;
                EXPECT_EQ(attacker->mode(), kInBattle) << what;
                EXPECT_EQ(defender->mode(), kInBattle) << what;
                // A convoy in battle counts as off the sea map although it lies in no port, so the
                // two must not be taken as opposites.
                EXPECT_FALSE(Shared::isOnSeaMap(*attacker) || Shared::isOnSeaMap(*defender)) << what;
                ASSERT_EQ(battle->ships().size(), c.attackerSlots + c.defenderSlots) << what;
                for (std::size_t i = 0; i < battle->ships().size(); ++i) {
                    // The battle's own list has no gaps: with a merchant attacking the player,
                    // places 0 and 1 are the merchant's and place 2 is the player's. In the create
                    // action the defender starts at slot 3 instead, whatever the attacker's number
                    // of ships.
                    EXPECT_EQ(battle->ships()[i]->ship()->convoy(), i < c.attackerSlots ? attacker : defender)
                        << what << ", slot " << i;
                }
            });
            ASSERT_TRUE(world->clientAgrees()) << what;
            EXPECT_EQ(pausedForBattle(*world), realTime) << what;
            std::vector<std::string> speeds = world->harness().client().fieldsOf(Sv2ClActionType::SystemSpeed);
            // Drops the messages from before the battle, so that the comparison below sees the new
            // ones and would also catch a second message.
            speeds.erase(speeds.begin(), speeds.begin() + static_cast<std::ptrdiff_t>(speedsBefore));
            // Real time sends exactly one speed message, with the value 6; an automatic battle
            // must leave the speed alone and sends none.
            EXPECT_EQ(speeds, realTime ? std::vector<std::string>{"u8 6"} : std::vector<std::string>{}) << what;
            const std::size_t lines =
                world->look([](Server::ServerData&, Database::World& w) { return w.chronicle().entries.size(); });
            // Told of an attack on a route convoy only, which the player never decides.
            EXPECT_EQ(lines - linesBefore, c.attacker == Role::Pirate && c.playerTask == kTaskRoute ? 1u : 0u) << what;
        }
    }
}

// Looks at the filled create action itself, without queueing it, since the slots and angles are
// easier to read there than in the battle made from it.
TEST(SeaBattleCreateTest, TheAttackersShipsTakeTheFirstSlotsMostGunsFirstAndEachConvoyKeepsItsPointAndHeading)
{
    const auto world = makeWorld();
    world->run([](Server::ServerData& server, Database::World& w) {
        const Convoys c = convoysOf(w);
        ServerActionSeaBattleSendCreate action(server);
        ASSERT_TRUE(action.setAtSea(c.merchant, c.player, ServerActionSeaBattleSendCreate::kAutomatic));
        // Slots 0 to 2 belong to the attacker and the defender begins at 3. The merchant's list
        // holds 4 guns, then 8, so its second ship takes slot 0, its first takes slot 1, and slot
        // 2 stays empty.
        EXPECT_EQ(action.slotShip(0), c.merchant->ships().at(1).get()) << "8 guns before 4";
        EXPECT_EQ(action.slotShip(1), c.merchant->ships().at(0).get());
        EXPECT_EQ(action.slot(2), nullptr);
        EXPECT_EQ(action.slotShip(3), c.player->ships().at(0).get());
        EXPECT_EQ(action.partyA(), c.merchant);
        EXPECT_EQ(action.partyB(), c.player);
        // At sea both sides keep their own point and heading. The other situations move or turn at
        // least one side.
        EXPECT_EQ(action.firstX(), c.merchant->mover().x());
        EXPECT_EQ(action.firstY(), c.merchant->mover().y());
        EXPECT_EQ(action.firstAngle(), kMerchantHeading);
        EXPECT_EQ(action.secondX(), c.player->mover().x());
        EXPECT_EQ(action.secondY(), c.player->mover().y());
        EXPECT_EQ(action.secondAngle(), kPlayerHeading);
        // The mode passed to setAtSea ends up in the action's value; for an automatic battle that
        // is 5, the same number the battle later shows as its outcome.
        EXPECT_EQ(action.value(), 5u);
    });
}

// Predicts the wind from the random number the server is about to draw, then lets the action roll
// it. The draw is divided by 2 to the 32nd and multiplied by a full turn, so a draw of 2147483648
// gives half a turn, about 3.14.
TEST(SeaBattleCreateTest, TheWindIsAFreshDrawScaledToAFullTurn)
{
    const auto world = makeWorld();
    world->run([](Server::ServerData& server, Database::World&) {
        ServerActionSeaBattleSendCreate action(server);
        for (int i = 0; i < 4; ++i) {
            // A copy of the generator, not a reference: looking ahead on the server's own would
            // use up the number that rollWind is meant to get. It is copied anew in each round
            // because the server's generator moves on.
            Core::MT19937 ahead = server.random();
            const std::uint32_t r = ahead.nextUInt32();
            action.rollWind();
            // The steps and their types matter for the exact comparison: the division is done in
            // double, narrowed to float, then multiplied in float. Doing it all in one type could
            // differ in the last bit.
            const float expected = static_cast<float>(static_cast<double>(r) / 4294967296.0) * 6.2831855f;
            EXPECT_EQ(action.windAngle(), expected) << "draw " << r;
            EXPECT_GE(action.windAngle(), 0.0f);
            // The upper bound is included. The highest draw divided by 2 to the 32nd lies so close
            // to 1 that it rounds to 1.0 as a float, and the angle becomes the full turn.
            EXPECT_LE(action.windAngle(), Shared::kBattleTwoPi);
        }
    });
}

// ---- pirates sallying out of their hideout ----

TEST(SeaBattleCreateTest, PiratesSallyAgainstTheBlockaderWhereItLiesFacingIt)
{
    struct Case {
        const char* what;
        Role blockader;
        std::function<void(const Convoys&)> prepare;
        // Expected of the action as well as of the start function, so the two have to agree on who
        // may fight.
        bool begins;
        bool realTime;
        // Matters for the player's blockader alone: the merchant's battle is automatic even with
        // the player at the game.
        bool seated;
    };
    const auto none = [](const Convoys&) {};
    const Case cases[] = {
        {"a player's blockader decides", Role::Player, none, true, true, true},
        {"a player's blockader that nobody at the game plays fights automatically", Role::Player, none, true, false,
         false},
        {"a player's unarmed blockader still fights", Role::Player, [](const Convoys& c) { disarm(*c.player); }, true,
         true, true},
        {"a computer's blockader fights automatically", Role::Merchant, none, true, false, true},
        {"a computer's unarmed blockader does not", Role::Merchant, [](const Convoys& c) { disarm(*c.merchant); },
         false, false, true},
        {"pirates in a battle already", Role::Player, [](const Convoys& c) { c.pirates->setMode(kInBattle); }, false,
         false, true},
    };
    for (const Case& c : cases) {
        const auto world = makeWorld();
        if (c.seated) {
            TestSupport::seatPlayer(*world);
        }
        world->run([&](Server::ServerData& server, Database::World& w) {
            const Convoys convoys = convoysOf(w);
            c.prepare(convoys);
            Convoy* blockader = c.blockader == Role::Player ? convoys.player : convoys.merchant;
            {
                // The action is filled and dropped again in a block of its own. Filling it does
                // not engage the convoys, otherwise the real start below would find them busy and
                // be refused.
                ServerActionSeaBattleSendCreate action(server);
                ASSERT_EQ(action.setSally(blockader, convoys.pirates, 0), c.begins) << c.what;
                if (c.begins) {
                    const Database::Mover& at = blockader->mover();
                    EXPECT_EQ(action.partyA(), blockader) << c.what;
                    // May be null: a player's unarmed blockader is let into the battle but brings
                    // no ship, so slot 0 stays empty.
                    const Database::Ship* lead = action.slotShip(0);
                    EXPECT_EQ(lead != nullptr ? lead->convoy() : nullptr,
                              blockader->ships().at(0)->flag() ? blockader : nullptr)
                        << c.what;
                    // The pirates stand from slot 3 on even when the blockader's slots are all
                    // empty.
                    EXPECT_EQ(action.slotShip(3), convoys.pirates->ships().at(0).get()) << c.what;
                    // The pirates are put where the blockader lies, not where their own mover
                    // stands, and their heading of 2.0 is not used either. They get the
                    // blockader's heading plus half a turn: 0.5 becomes about 3.64 for the player,
                    // 1.25 about 4.39 for the merchant.
                    EXPECT_EQ(action.secondX(), at.x()) << c.what;
                    EXPECT_EQ(action.secondY(), at.y()) << c.what;
                    EXPECT_EQ(action.firstAngle(), at.heading()) << c.what;
                    EXPECT_EQ(action.secondAngle(), at.heading() + Shared::kBattlePi) << c.what;
                }
            }
            // The pirates come out, yet the blockader is passed first and becomes the first party
            // of the battle.
            EXPECT_EQ(Server::DbAccess::startHideoutSally(blockader, server, convoys.pirates), c.begins) << c.what;
            const Database::SeaBattle* battle = onlyBattle(w);
            ASSERT_EQ(battle != nullptr, c.begins) << c.what;
            if (battle != nullptr) {
                EXPECT_EQ(battle->firstParty(), blockader) << c.what;
                EXPECT_EQ(battle->secondParty(), convoys.pirates) << c.what;
                EXPECT_EQ(battle->realTime(), c.realTime) << c.what;
            }
        });
        ASSERT_TRUE(world->clientAgrees()) << c.what;
        EXPECT_EQ(pausedForBattle(*world), c.realTime) << c.what;
    }
}

// ---- pirates against a player's route convoy: the chronicle ----

TEST(SeaBattleCreateTest, TheChronicleTellsOfAPirateClansAttackOnAPlayersRouteConvoyOnly)
{
    // The function is called directly here, without a battle, so each case shows its own choice to
    // write or to stay silent. It depends on three things: a pirate attacker, a player's defender
    // and the route state.
    struct Case {
        const char* what;
        Role attacker;
        Role defender;
        std::uint32_t defenderTask;
        bool told;
    };
    const Case cases[] = {
        {"a clan against a player's route convoy", Role::Pirate, Role::Player, kTaskRoute, true},
        {"a clan against a player's convoy without orders", Role::Pirate, Role::Player, kTaskNone, false},
        {"a merchant against a player's route convoy", Role::Merchant, Role::Player, kTaskRoute, false},
        {"a clan against a computer's route convoy", Role::Pirate, Role::Merchant, kTaskRoute, false},
    };
    const auto world = makeWorld();
    for (const Case& c : cases) {
        world->run([&](Server::ServerData& server, Database::World& w) {
            const Convoys convoys = convoysOf(w);
            Convoy* attacker = c.attacker == Role::Pirate ? convoys.pirates : convoys.merchant;
            Convoy* defender = c.defender == Role::Player ? convoys.player : convoys.merchant;
            defender->setState(c.defenderTask);
            // Counted again for every case, because the world is shared and already has lines in
            // its chronicle.
            const std::size_t before = w.chronicle().entries.size();
            Server::DbAccess::chronicleRouteAttack(server.context(), *attacker, *defender);
            ASSERT_EQ(w.chronicle().entries.size(), before + (c.told ? 1 : 0)) << c.what;
            if (c.told) {
                // The entry names the victim by the owner's id and the convoy's name number, and
                // the attacker by the clan's name number.
                const Database::ChronicleEntry& line = w.chronicle().entries.back();
                EXPECT_EQ(line.kind, kChronicleRouteAttack);
                EXPECT_EQ(line.value, RuleWorld::trader(w, Role::Player).id());
                EXPECT_EQ(line.word, kRouteConvoyName);
                EXPECT_EQ(line.extra, kPirateName);
            }
            // Takes the route state away again, so that no case leaves its convoy on a route for
            // the following one or for the final comparison with the client.
            defender->setState(kTaskNone);
        });
    }
    EXPECT_TRUE(world->clientAgrees());
}

// ---- the clients' copies ----

TEST(SeaBattleCreateTest, BothConvoysGoToTheClientsWholeWhenAPlayerIsInvolved)
{
    const auto world = makeWorld();
    world->run([](Server::ServerData& server, Database::World& w) {
        const Convoys c = convoysOf(w);
        Server::SyncSet* set = server.clients().syncSet();
        ASSERT_NE(set, nullptr);
        // Emptied first, so that whatever was marked before does not pass for the work of the
        // calls below.
        set->clear();
        Server::DbAccess::syncBattleConvoys(*c.merchant, server, *c.pirates);
        // With no player on either side nothing is marked at all. The next call adds to the same
        // set, so this has to be checked before it.
        EXPECT_EQ(set->mask(), 0u) << "computers among themselves";
        Server::DbAccess::syncBattleConvoys(*c.merchant, server, *c.player);
        for (Convoy* convoy : {c.merchant, c.player}) {
            EXPECT_TRUE(set->contains(convoy));
            for (const auto& ship : convoy->ships()) {
                // The ships are entries of their own in the set; marking the convoy alone would
                // not count as sending it whole.
                EXPECT_TRUE(set->contains(ship.get()));
            }
        }
        // The pirates took part in the first call, which must have left no trace of them even now
        // that the set is filled.
        EXPECT_FALSE(set->contains(c.pirates));
    });
}

// ---- at a blockaded town ----

// Puts the convoy up as the town's blockader, as the blockade action does, for server and client.
void blockade(RuleWorld& world, std::size_t town, std::function<Convoy*(const Convoys&)> blockader)
{
    world.run([&](Server::ServerData& server, Database::World& w) {
        Server::queueAction(server, new Server::ServerActionConvoyBlockade(server, blockader(convoysOf(w)),
                                                                           &RuleWorld::town(w, town), 100, false));
    });
    // One pass lets the queued action be applied, so that callers find the blockade in place when
    // they return to their test.
    world.harness().runPasses(1);
}

// Checks the filled action first and then the way it is reached in play, where onArrival finds the
// blockade and begins the battle instead of letting the convoy into the port.
TEST(SeaBattleCreateTest, ASeatedPlayersConvoyArrivingAtABlockadedTownFightsTheBlockaderInRealTime)
{
    const auto world = makeWorld();
    blockade(*world, 1, [](const Convoys& c) { return c.pirates; });
    const std::size_t speedsBefore = world->harness().client().fieldsOf(Sv2ClActionType::SystemSpeed).size();
    TestSupport::seatPlayer(*world);
    world->run([](Server::ServerData& server, Database::World& w) {
        const Convoys c = convoysOf(w);
        Database::Town& town = RuleWorld::town(w, 1);
        // Everything below depends on this: without the blockade the arrival would simply be an
        // entry into port.
        ASSERT_EQ(town.dataPart->blockade.get(), c.pirates);
        {
            ServerActionSeaBattleSendCreate action(server);
            ASSERT_TRUE(action.setBlockade(town, c.playerAtTown1, ServerActionSeaBattleSendCreate::kRealTime));
            // The blockader is party A with the first slots although the arriving convoy is the
            // one that moves. The arriving convoy takes its place from slot 3.
            EXPECT_EQ(action.partyA(), c.pirates);
            EXPECT_EQ(action.slotShip(0), c.pirates->ships().at(0).get());
            EXPECT_EQ(action.slotShip(3), c.playerAtTown1->ships().at(0).get());
            // The blockader is placed on the town's own point on the map, wherever its mover lies,
            // while the arriving convoy keeps its position.
            EXPECT_EQ(action.firstX(), town.mapNode.x());
            EXPECT_EQ(action.firstY(), town.mapNode.y());
            // The blockader is turned to face the newcomer: the arriving convoy's 0.5 plus half a
            // turn, about 3.64. The pirates' own heading of 2.0 plays no part.
            EXPECT_EQ(action.firstAngle(), kPlayerHeading + Shared::kBattlePi);
            EXPECT_EQ(action.secondX(), c.playerAtTown1->mover().x());
            EXPECT_EQ(action.secondY(), c.playerAtTown1->mover().y());
            EXPECT_EQ(action.secondAngle(), kPlayerHeading);
            // The kind tells how the battle came about: 0 for an attack at sea, 1 for an arrival
            // at a blockaded town, 2 for leaving one and 3 for a raid on a town's defence.
            EXPECT_EQ(action.kind(), 1);
        }
        // The arrival itself, without orders: the blockade may be broken.
        c.playerAtTown1->setState(kTaskNone);
        server.seaMap().onArrival(*c.playerAtTown1);
        const Database::SeaBattle* battle = onlyBattle(w);
        ASSERT_NE(battle, nullptr);
        EXPECT_EQ(battle->kind(), 1);
        EXPECT_EQ(battle->firstParty(), c.pirates);
        EXPECT_EQ(battle->secondParty(), c.playerAtTown1);
        EXPECT_TRUE(battle->realTime());
        EXPECT_EQ(c.playerAtTown1->getTown(), nullptr) << "it did not enter the port";
        EXPECT_EQ(c.playerAtTown1->mode(), kInBattle);
    });
    ASSERT_TRUE(world->clientAgrees());
    EXPECT_TRUE(pausedForBattle(*world));
    const std::vector<std::string> speeds = world->harness().client().fieldsOf(Sv2ClActionType::SystemSpeed);
    // Exactly one message more than before, so the start of the battle sets the speed once.
    ASSERT_EQ(speeds.size(), speedsBefore + 1);
    EXPECT_EQ(speeds.back(), "u8 6");
}

// Works through the refusals in one shared world and repairs it after each. The last case proves
// that the repaired position does allow the battle, so the refusals came from their own
// conditions.
TEST(SeaBattleCreateTest, ABlockadeBattleIsRefusedWhileEitherConvoyIsASideOfAnyBattle)
{
    struct Case {
        const char* what;
        std::function<void(Database::World&, const Convoys&)> prepare;
        bool begins;
    };
    // Puts a battle straight into the world's list, past the start functions and their checks.
    // This stages a convoy that is a side of a battle with someone who has nothing to do with this
    // blockade.
    const auto sideOf = [](Database::World& w, Convoy* a, Convoy* b) {
        auto battle = Core::makeRef<Database::SeaBattle>();
        battle->initialize(&w, a, b, 0, Database::SeaBattle::kNoOutcome);
        w.seaBattles().push_back(battle);
    };
    // The case that begins has to stay last: the clean-up below runs after refusals alone, so a
    // case behind it would meet two convoys already fighting.
    const Case cases[] = {
        {"the blockader fights the merchant",
         [&](Database::World& w, const Convoys& c) { sideOf(w, c.merchant, c.pirates); }, false},
        {"the arriving convoy fights the merchant",
         [&](Database::World& w, const Convoys& c) { sideOf(w, c.playerAtTown1, c.merchant); }, false},
        {"the arriving convoy is in a battle", [](Database::World&, const Convoys& c) { c.playerAtTown1->setMode(kInBattle); },
         false},
        {"the blockader is in a battle", [](Database::World&, const Convoys& c) { c.pirates->setMode(kInBattle); },
         false},
        {"no blockade", [](Database::World& w, const Convoys&) { RuleWorld::town(w, 1).setBlockade(nullptr, 0); },
         false},
        {"the blockader is the arriving convoy's owner's",
         [](Database::World& w, const Convoys& c) { RuleWorld::town(w, 1).setBlockade(c.playerSecond, 100); }, false},
        {"otherwise it begins", [](Database::World&, const Convoys&) {}, true},
    };
    const auto world = makeWorld();
    blockade(*world, 1, [](const Convoys& c) { return c.pirates; });
    for (const Case& c : cases) {
        world->run([&](Server::ServerData& server, Database::World& w) {
            const Convoys convoys = convoysOf(w);
            Database::Town& town = RuleWorld::town(w, 1);
            // Read before the preparation changes it, and given back later as it was, because a
            // blockader need not have the plain mode of a convoy at sea.
            const std::uint32_t blockaderMode = convoys.pirates->mode();
            c.prepare(w, convoys);
            EXPECT_EQ(Server::DbAccess::startBlockadeBattle(town, server, *convoys.playerAtTown1, false), c.begins)
                << c.what;
            if (!c.begins) {
                // Ends because dissolve takes the battle out of the world's list. Taking the last
                // one each time avoids stepping through a list that is shrinking.
                while (!w.seaBattles().empty()) {
                    w.seaBattles().back()->dissolve();
                }
                // Two of the cases lift the blockade or hand it to the player's second convoy, so
                // it is set again every time. The modes follow after the battles are dissolved, so
                // that the values given here are the ones that stay.
                town.setBlockade(convoys.pirates, 100);
                convoys.pirates->setMode(blockaderMode);
                convoys.playerAtTown1->setMode(Shared::kConvoyAtSea);
            }
        });
    }
    EXPECT_TRUE(world->clientAgrees());
}

// Town 0 is used because two of the player's convoys lie there: one leaves and meets the
// blockader, the other shows afterwards that a blockader already fighting cannot be drawn into a
// second battle.
TEST(SeaBattleCreateTest, AConvoyLeavingABlockadedPortFightsTheBlockaderAtTheHarbour)
{
    const auto world = makeWorld();
    blockade(*world, 0, [](const Convoys& c) { return c.pirates; });
    TestSupport::seatPlayer(*world);
    world->run([](Server::ServerData& server, Database::World& w) {
        const Convoys c = convoysOf(w);
        Database::Town& town = RuleWorld::town(w, 0);
        ASSERT_TRUE(Server::DbAccess::isPortBlockaded(*c.playerLeaving));
        {
            ServerActionSeaBattleSendCreate action(server);
            ASSERT_TRUE(action.setPortExit(c.playerLeaving, ServerActionSeaBattleSendCreate::kAutomatic));
            // As on arrival, the blockader is party A with the first slots, and the convoy leaving
            // port stands from slot 3 on.
            EXPECT_EQ(action.partyA(), c.pirates);
            EXPECT_EQ(action.partyB(), c.playerLeaving);
            EXPECT_EQ(action.slotShip(0), c.pirates->ships().at(0).get());
            EXPECT_EQ(action.slotShip(3), c.playerLeaving->ships().at(0).get());
            // Both sides start on the town's point on the map.
            EXPECT_EQ(action.firstX(), town.mapNode.x());
            EXPECT_EQ(action.secondX(), town.mapNode.x());
            EXPECT_EQ(action.firstY(), town.mapNode.y());
            EXPECT_EQ(action.secondY(), town.mapNode.y());
            // The reverse of the arrival: here the blockader takes over the leaving convoy's
            // heading of 0.5, and the leaving convoy is the one given the half turn, about 3.64.
            EXPECT_EQ(action.firstAngle(), kPlayerHeading);
            EXPECT_EQ(action.secondAngle(), kPlayerHeading + Shared::kBattlePi);
            EXPECT_EQ(action.kind(), 2);
            EXPECT_EQ(action.value(), 5u);
        }
        // Not from a port, or from one the owner's own convoy blockades.
        EXPECT_FALSE(Server::DbAccess::startPortExitBattle(*c.player, server, false));
        // The second convoy has the same owner as the one leaving, and convoys of one owner do not
        // fight. The pirates are put back two lines later, since leavePort needs an enemy there.
        town.setBlockade(c.playerSecond, 100);
        EXPECT_FALSE(Server::DbAccess::startPortExitBattle(*c.playerLeaving, server, false));
        town.setBlockade(c.pirates, 100);
        EXPECT_TRUE(w.seaBattles().empty());

        // Returns true although the convoy goes into a battle and not out to open sea.
        EXPECT_TRUE(Server::DbAccess::leavePort(server, *c.playerLeaving));
        const Database::SeaBattle* battle = onlyBattle(w);
        ASSERT_NE(battle, nullptr);
        EXPECT_EQ(battle->kind(), 2);
        EXPECT_EQ(battle->firstParty(), c.pirates);
        EXPECT_EQ(battle->secondParty(), c.playerLeaving);
        EXPECT_TRUE(battle->realTime());
        EXPECT_EQ(c.playerLeaving->mode(), kInBattle);
        // The player's other convoy lies in the same town under the same blockade, so the refusal
        // can come only from the pirates being engaged.
        EXPECT_FALSE(Server::DbAccess::startPortExitBattle(*c.playerInTown, server, false))
            << "the blockader is in a battle now";
    });
    ASSERT_TRUE(world->clientAgrees());
    EXPECT_TRUE(pausedForBattle(*world));
}

// ---- a raid on a town's defence ----

TEST(SeaBattleCreateTest, ARaiderFightsATownsDefenceWithItsShipsInTheFirstSlots)
{
    // No client or pause is looked at between the refusals, so they all fit into one run, with the
    // raid that does begin at its end.
    struct Case {
        const char* what;
        std::function<Convoy*(const Convoys&)> raider;
        std::function<Convoy*(const Convoys&)> defence;
        std::function<void(const Convoys&)> prepare;
    };
    const auto none = [](const Convoys&) {};
    const auto pirates = [](const Convoys& c) { return c.pirates; };
    const auto defence = [](const Convoys& c) { return c.merchantInTown; };
    const Case refused[] = {
        {"a defence at sea", pirates, [](const Convoys& c) { return c.merchant; }, none},
        {"a raider in port", [](const Convoys& c) { return c.playerInTown; }, defence, none},
        {"the defence's own owner", [](const Convoys& c) { return c.merchant; }, defence, none},
        {"an unarmed computer raider", pirates, defence, [](const Convoys& c) { disarm(*c.pirates); }},
        {"a defence in a battle already", pirates, defence,
         [](const Convoys& c) { c.merchantInTown->setMode(kInBattle); }},
    };
    const auto world = makeWorld();
    world->run([&](Server::ServerData& server, Database::World& w) {
        const Convoys c = convoysOf(w);
        // Kept because a convoy in port does not have the mode of one at sea, and the last refusal
        // overwrites it.
        const std::uint32_t defenceMode = c.merchantInTown->mode();
        for (const Case& r : refused) {
            r.prepare(c);
            EXPECT_FALSE(Server::DbAccess::startPortRaidBattle(r.raider(c), server, r.defence(c))) << r.what;
            // Repairs the position after every refusal, whether the case changed it or not.
            // Rearming one ship is enough, as the pirates' convoy has no more than that.
            c.pirates->ships().at(0)->setFlag(true);
            c.merchantInTown->setMode(defenceMode);
        }
        EXPECT_TRUE(w.seaBattles().empty());

        const Database::Mover& at = c.pirates->mover();
        {
            ServerActionSeaBattleSendCreate action(server);
            ASSERT_TRUE(action.setPortRaid(c.pirates, c.merchantInTown, ServerActionSeaBattleSendCreate::kRealTime));
            // Both sides stand where the raider lies. The defence is in port and is brought out to
            // that point.
            EXPECT_EQ(action.firstX(), at.x());
            EXPECT_EQ(action.secondX(), at.x());
            EXPECT_EQ(action.firstY(), at.y());
            EXPECT_EQ(action.secondY(), at.y());
            // The first angle belongs to the defence, which faces the raider with 2.0 plus half a
            // turn, about 5.14. The raider keeps its own heading.
            EXPECT_EQ(action.firstAngle(), kPirateHeading + Shared::kBattlePi);
            EXPECT_EQ(action.secondAngle(), kPirateHeading);
            // Asking for real time gives the value 0, where the automatic battles above gave 5.
            EXPECT_EQ(action.value(), 0u);
        }
        ASSERT_TRUE(Server::DbAccess::startPortRaidBattle(c.pirates, server, c.merchantInTown));
        const Database::SeaBattle* battle = onlyBattle(w);
        ASSERT_NE(battle, nullptr);
        EXPECT_EQ(battle->kind(), 3);
        // In this kind of battle the parties and the slots run opposite ways: the defence is the
        // first party, but the raider's ships come first. A ship's side therefore has to be read
        // from its convoy, not from its place in the list.
        EXPECT_EQ(battle->firstParty(), c.merchantInTown) << "the defence is side A";
        EXPECT_EQ(battle->secondParty(), c.pirates);
        EXPECT_FALSE(battle->realTime()) << "no player plays either side";
        // Compares the whole list, so a missing, extra or swapped ship fails alike.
        EXPECT_EQ(battleShips(*battle),
                  (std::vector<Database::Ship*>{c.pirates->ships().at(0).get(), c.merchantInTown->ships().at(0).get()}))
            << "yet the raider's ships come first";
        EXPECT_EQ(c.pirates->mode(), kInBattle);
        EXPECT_EQ(c.merchantInTown->mode(), kInBattle);
    });
    ASSERT_TRUE(world->clientAgrees());
    EXPECT_FALSE(pausedForBattle(*world));
}

// ---- who the world waits for ----

std::uint32_t clock(RuleWorld& world)
{
    return world.look([](Server::ServerData& server, Database::World&) { return server.simulation().currentStep(); });
}

// The system's pause of the rule world is lifted (true) or set again.
void letTheClockRun(RuleWorld& world, bool run)
{
    world.harness().onServer([run](Server::ServerData& server) {
        // The other reasons are kept as they are. Lifting the system's pause therefore does not
        // free a world that a sea battle is holding, and the tests below use exactly that to show
        // who is waited for.
        const std::uint32_t others = server.pauseReasons() & ~Server::ServerData::kSystemPause;
        server.setPauseReasons(run ? others : others | Server::ServerData::kSystemPause);
    });
}

// Passes until the world has no sea battle left, at most the count; whether it has none.
bool passUntilNoBattle(RuleWorld& world, int most)
{
    for (int pass = 0; pass < most; ++pass) {
        world.harness().runPasses(1);
        if (world.look([](Server::ServerData&, Database::World& w) { return w.seaBattles().empty(); })) {
            return true;
        }
    }
    return false;
}

// Starts one battle of each kind with nobody seated, then lets the clock run until the rules have
// finished it. The pause is checked at the start and at the end, and the distance the clock
// covered shows that it was not held in between.
TEST(SeaBattleCreateTest, ABattleNoSeatedPlayerCanDecideIsResolvedByTheRulesWhileTheWorldRunsOn)
{
    struct Case {
        const char* what;
        bool blockaded; // the pirates blockade town 1
        std::function<bool(Server::ServerData&, Database::World&, const Convoys&)> start;
    };
    const Case cases[] = {
        {"pirates raid a town's defence", false,
         [](Server::ServerData& server, Database::World&, const Convoys& c) {
             return Server::DbAccess::startPortRaidBattle(c.pirates, server, c.merchantInTown);
         }},
        {"a merchant arrives at a town the pirates blockade", true,
         [](Server::ServerData& server, Database::World& w, const Convoys& c) {
             // The battle is asked for directly, without reporting an arrival, so the merchant's
             // pair can be used from where it lies.
             return Server::DbAccess::startBlockadeBattle(RuleWorld::town(w, 1), server, *c.merchant, false);
         }},
        {"a merchant leaves a port the pirates blockade", true,
         [](Server::ServerData& server, Database::World&, const Convoys& c) {
             // This convoy lies in town 1, the same town that the arrival case uses, so one
             // blockade serves both cases.
             return Server::DbAccess::startPortExitBattle(*c.merchantInTown, server, false);
         }},
        {"pirates attack the convoy without orders of a player nobody at the game plays", false,
         [](Server::ServerData& server, Database::World&, const Convoys& c) {
             // With the player seated this same attack would wait for him. No player is seated in
             // this test, and that alone makes it automatic.
             c.player->setState(kTaskNone);
             return Server::DbAccess::startSeaBattle(server, c.pirates, c.player);
         }},
    };
    for (const Case& c : cases) {
        const auto world = makeWorld();
        if (c.blockaded) {
            blockade(*world, 1, [](const Convoys& convoys) { return convoys.pirates; });
        }
        world->run([&](Server::ServerData& server, Database::World& w) {
            ASSERT_TRUE(c.start(server, w, convoysOf(w))) << c.what;
            const Database::SeaBattle* battle = onlyBattle(w);
            ASSERT_NE(battle, nullptr) << c.what;
            EXPECT_FALSE(battle->realTime()) << c.what;
            EXPECT_EQ(battle->outcome(), Database::SeaBattle::kAutomatic) << c.what;
        });
        ASSERT_TRUE(world->clientAgrees()) << c.what;
        EXPECT_FALSE(pausedForBattle(*world)) << c.what;
        // Read while the system's pause still holds the world, so the steps counted later all come
        // after the clock was released.
        const std::uint32_t before = clock(*world);
        letTheClockRun(*world, true);
        // The rules resolve it after their 128 updates; nobody is asked.
        EXPECT_TRUE(passUntilNoBattle(*world, 400)) << c.what;
        EXPECT_FALSE(pausedForBattle(*world)) << c.what;
        // From a reading of 1000 the clock would have to stand at 1129 or later. A pause set for
        // the battle would have kept it at 1000.
        EXPECT_GT(clock(*world), before + 128) << c.what << ": the clock ran meanwhile";
        // The world is stopped again before server and client are compared, so that they are not
        // compared while the clock is moving.
        letTheClockRun(*world, false);
        EXPECT_TRUE(world->clientAgrees()) << c.what;
    }
}

// Follows one battle through its three stages, undecided, resolved and wound up, and reads the
// clock against the same starting value at each. It may move only after the last.
TEST(SeaBattleCreateTest, TheWorldWaitsForASeatedPlayersDecisionOnHisBattleUntilItIsWoundUp)
{
    const auto world = makeWorld();
    TestSupport::seatPlayer(*world);
    world->run([](Server::ServerData& server, Database::World& w) {
        const Convoys c = convoysOf(w);
        c.player->setState(kTaskNone);
        ASSERT_TRUE(Server::DbAccess::startSeaBattle(server, c.pirates, c.player));
    });
    ASSERT_TRUE(world->clientAgrees());
    ASSERT_TRUE(pausedForBattle(*world));
    const std::uint32_t before = clock(*world);
    // From here on the battle is the one thing that holds the world, so a clock that stands still
    // is the battle's doing.
    letTheClockRun(*world, true);
    // More passes than the 128 updates an automatic battle takes, so one wrongly left to the rules
    // would have had time to finish.
    world->harness().runPasses(200);
    EXPECT_EQ(clock(*world), before) << "the clock waits for the player";
    world->run([](Server::ServerData& server, Database::World& w) {
        Database::SeaBattle* battle = onlyBattle(w);
        ASSERT_NE(battle, nullptr);
        EXPECT_EQ(battle->outcome(), Database::SeaBattle::kUndecided);
        // He leaves it to the rules: it is resolved at once and shown to him.
        Server::DbAccess::applySeaBattleState(server, Database::SeaBattle::kAutomatic, *battle);
        // Which way the fight goes is not this test's concern, so either result will do. What
        // counts is that the decision gives a result within the same call.
        EXPECT_TRUE(battle->outcome() == Database::SeaBattle::kPlayerWon ||
                    battle->outcome() == Database::SeaBattle::kPlayerLost);
    });
    world->harness().runPasses(20);
    EXPECT_EQ(clock(*world), before) << "the result waits for him too";
    EXPECT_TRUE(pausedForBattle(*world));
    world->run([](Server::ServerData& server, Database::World& w) {
        // The resolved battle must still be in the world's list, since its result has to stay
        // until it is wound up.
        Database::SeaBattle* battle = onlyBattle(w);
        ASSERT_NE(battle, nullptr);
        Server::DbAccess::applySeaBattleState(server, Database::SeaBattle::kWindUp, *battle);
    });
    EXPECT_TRUE(passUntilNoBattle(*world, 4));
    // The pause can be lifted as late as the pass that removes the battle, so a few more passes
    // give the clock time to move before it is read.
    world->harness().runPasses(4);
    EXPECT_FALSE(pausedForBattle(*world));
    EXPECT_GT(clock(*world), before) << "the clock runs again";
    letTheClockRun(*world, false);
    EXPECT_TRUE(world->clientAgrees());
}

// Brings a battle to each stage a seated player can leave it in, then takes him out of the game.
// Whatever the stage, the battle has to disappear within a few passes and release the clock.
TEST(SeaBattleCreateTest, TheRealTimeBattlesOfAPlayerWhoLeavesTheGameAreResolvedAndTheWorldRunsOn)
{
    struct Case {
        const char* what;
        // Applied in the order given: the running battle needs 1 before 4. An empty list leaves
        // the battle as it began, waiting for his first decision.
        std::vector<std::uint32_t> decisions; // the player's before he leaves
    };
    const Case cases[] = {
        {"undecided", {}},
        {"chosen for real time", {1}},
        {"running in real time", {1, 4}},
        {"resolved, its result shown", {Database::SeaBattle::kAutomatic}},
    };
    for (const Case& c : cases) {
        const auto world = makeWorld();
        TestSupport::seatPlayer(*world);
        world->run([&](Server::ServerData& server, Database::World& w) {
            const Convoys convoys = convoysOf(w);
            convoys.player->setState(kTaskNone);
            ASSERT_TRUE(Server::DbAccess::startSeaBattle(server, convoys.pirates, convoys.player)) << c.what;
        });
        ASSERT_TRUE(world->clientAgrees()) << c.what;
        world->run([&](Server::ServerData& server, Database::World& w) {
            Database::SeaBattle* battle = onlyBattle(w);
            ASSERT_NE(battle, nullptr) << c.what;
            for (const std::uint32_t decision : c.decisions) {
                Server::DbAccess::applySeaBattleState(server, decision, *battle);
            }
        });
        // Gives the decisions' consequences time to be applied before the clock is read and the
        // player leaves.
        world->harness().runPasses(2);
        const std::uint32_t before = clock(*world);
        letTheClockRun(*world, true);
        world->run([&](Server::ServerData& server, Database::World& w) {
            // Even the battle whose result is already known must still be there, or its case would
            // show nothing about the player leaving.
            ASSERT_EQ(w.seaBattles().size(), 1u) << c.what << ": the battle waits for the player";
            // The player has to be gone before the battles are settled: as long as he is seated,
            // they are his to decide and would be left alone. The removal's result is checked too,
            // because removing nobody would leave the test without its subject.
            ASSERT_TRUE(server.clients().remove(TestSupport::kSeatedPlayerGuid));
            Server::DbAccess::settleUndecidableBattles(server);
        });
        EXPECT_TRUE(passUntilNoBattle(*world, 4)) << c.what;
        world->harness().runPasses(4);
        EXPECT_FALSE(pausedForBattle(*world)) << c.what;
        // The clock was released from the system's pause before he left, so the battle had been
        // holding it until now.
        EXPECT_GT(clock(*world), before) << c.what << ": the clock runs again";
        letTheClockRun(*world, false);
        EXPECT_TRUE(world->clientAgrees()) << c.what;
    }
}

// The counter is compared with its value before the battle, not with 0, since the world has
// already run ahead. The battle is one left to the rules, so the count does not depend on a player
// deciding.
TEST(SeaBattleCreateTest, TheServersTallyCountsEveryBattleBegunAndNoRefusedOne)
{
    const auto world = makeWorld();
    world->run([&](Server::ServerData& server, Database::World& w) {
        const Convoys c = convoysOf(w);
        const std::uint64_t before = server.tally().seaBattles;
        c.player->setState(kTaskRoute);
        ASSERT_TRUE(Server::DbAccess::startSeaBattle(server, c.pirates, c.player));
        EXPECT_EQ(server.tally().seaBattles, before + 1);
        // The merchant is free and armed, so the refusal comes from the player's convoy alone. It
        // shows that the counter moves with a battle that begins and not with the attempt.
        EXPECT_FALSE(Server::DbAccess::startSeaBattle(server, c.merchant, c.player)) << "the player fights already";
        EXPECT_EQ(server.tally().seaBattles, before + 1);
        EXPECT_EQ(w.seaBattles().size(), 1u);
    });
}

} // namespace
