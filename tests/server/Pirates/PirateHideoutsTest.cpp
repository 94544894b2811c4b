// A pirate hideout's life: the clan's day, the ships its points buy and their repair, the convoys
// it puts to sea and sends out, its being sighted, its answer to a blockade, its fall and the
// clan's return.
#include "server/PirateWorld.h"

#include "core/MT19937.h"
#include "database/Battles/SeaBattle.h"
#include "database/Events/EventWorldPirateClanRespawn.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Pirates/PirateRules.h"
#include "server/Players/PlayerRequests.h"
#include "server/World/EventRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/DbAction/Hideout/DbActionHideoutBlockade.h"
#include "shared/DbAction/Hideout/DbActionPirateClanRespawn.h"
#include "shared/DbAction/SeaBattle/BattleConvoyFields.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Database::Convoy;
using Database::Hideout;
using Database::Ship;
using Database::Trader;
using Database::World;
using PirateTest::kClanKind;
using PirateTest::kClanList;
using Server::ServerData;
using TestSupport::RuleWorld;
using Role = TestSupport::RuleWorld::Role;
namespace Rules = Server::DbAccess;
using Defence = Server::DbAccess::HideoutDefence;

// World time counts steps, 256 to a day. Dividing by this gives the day number, and adding it
// moves a due time on by one day.
constexpr std::uint32_t kDay = 256;
// These kinds are compared with ChronicleEntry::kind; this one stands for the line written when a
// clan becomes known.
constexpr std::uint8_t kChronicleKnown = 0;
constexpr std::uint8_t kChronicleFirstShips = 1;
constexpr std::uint8_t kChronicleHideoutLost = 3;
// What Convoy::state() returns for a pirate convoy formed for raiding; a convoy waiting at home
// without a task has 0 instead.
constexpr std::uint32_t kRaiderTask = 6;

// The rule world with convoys about hideout place 0: the player's third convoy two cells off it,
// and the pirate's second and third convoys about 8.5 and 20 cells off.
void convoysAboutPlaceZero(TestSupport::TestWorld& plan)
{
    // The order of the calls fixes the indices used by the tests: the player's convoy here becomes
    // convoys.at(2), the pirate's two become 1 and 2. An offset of (2, 1) is about 2.2 cells, (6,
    // 6) is the root of 72, about 8.5, and (20, 0) is 20, which puts one pirate convoy inside the
    // range for calling home and the other outside.
    plan.convoy({.owner = 3, .cell = PirateTest::nearPlace(0, 2, 1), .cargo = true, .ships = 2, .captain = true})
        .convoy({.owner = 2, .cell = PirateTest::nearPlace(0, 6, 6), .cargo = true, .ships = 1, .captain = true})
        .convoy({.owner = 2, .cell = PirateTest::nearPlace(0, 20, 0), .cargo = true, .ships = 1, .captain = true});
}

// Follows the pointer without a check, so the clan must have a hideout. After a hideout has fallen
// the tests look at clan.hideout itself instead.
Hideout& home(Trader& clan) { return *clan.hideout; }

// Counts everything of this type the client has received since the world began. Tests therefore
// take the number before and after a step and compare the two.
std::size_t toldCount(RuleWorld& world, Shared::Sv2ClActionType type)
{
    return world.harness().client().fieldsOf(type).size();
}

// Counts over the whole chronicle, so a test that shares its world among several cases has to
// remember the count before its own step.
std::size_t chronicleCount(const World& w, std::uint8_t kind)
{
    const auto& entries = w.chronicle().entries;
    return static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(), [kind](const Database::ChronicleEntry& entry) { return entry.kind == kind; }));
}

// Whole days since day 365000: a time of 93442600 gives day 365010 and so 10. The signed cast
// comes before the subtraction, so an earlier day would turn negative and not wrap to a huge
// number.
float knownDay(const World& w) { return static_cast<float>(static_cast<std::int64_t>(w.worldTime() / kDay) - 365000); }

// The convoy is given its own cell as target (once the queue is applied): a blockader or raider
// that has arrived.
void arrived(ServerData& server, Convoy& convoy)
{
    Server::queueAction(server, new Server::ServerActionConvoyMove(server, &convoy, nullptr, convoy.mover().cell()));
}

// Clears the old level before inserting the new one, which leaves the other settings as they are.
// The level must fit into the mask, as nothing here cuts it down.
void setActivity(World& w, std::uint32_t level)
{
    w.setSettingsFlags((w.settingsFlags() & ~World::kActivityMask) | (level << World::kActivityShift));
}

// ---- The clan's day ----

TEST(PirateHideoutsTest, TheHideoutsDailyEventRunsWhileAPirateLivesThere)
{
    RuleWorld world;
    world.run([](ServerData& server, World& w) {
        // Starts with 100 points so that the daily gain is seen as an addition and not as a fixed
        // value.
        Trader& clan = PirateTest::foundClan(server, w, 3, 100);
        const std::uint32_t due = w.worldTime();
        // The return value is the time of the next call, one day after the due time passed in. The
        // extra parentheses keep the comma between the template arguments from splitting the
        // macro's arguments.
        EXPECT_EQ((Server::runLogicEvent<Hideout, Server::kHideoutUpdate>(server, home(clan), due)), due + kDay);
        EXPECT_EQ(clan.earnedPoints(), 110) << "ten points a day";
        Hideout* empty = Rules::createHideout(server, w, 4);
        ASSERT_NE(empty, nullptr);
        // Zero as the next time means the event is not planned again.
        EXPECT_EQ((Server::runLogicEvent<Hideout, Server::kHideoutUpdate>(server, *empty, due)), 0u)
            << "without a pirate the event ends";
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(PirateHideoutsTest, AClanOfMoreThanTenThousandPointsBecomesKnownUnseen)
{
    struct Case {
        std::uint16_t points; // before the day's ten
        bool known;
    };
    // The day's ten points are added before the comparison, and the limit itself is not enough:
    // 9990 becomes exactly 10000 and stays unknown, while 9991 becomes 10001 and is known.
    const Case cases[] = {{9990, false}, {9991, true}, {20000, true}};
    RuleWorld world;
    // Counts up with the cases, because the clans of earlier rows stay in the shared world and
    // keep their places.
    std::uint32_t place = 0;
    for (const Case& c : cases) {
        world.run([&c, place](ServerData& server, World& w) {
            Trader& clan = PirateTest::foundClan(server, w, place, c.points);
            const std::size_t lines = chronicleCount(w, kChronicleKnown);
            ASSERT_TRUE(Rules::updatePirateHideout(home(clan), server));
            // Reputation serves as the mark of being known, 1 or 0, and the standing then holds
            // the day on which it happened.
            EXPECT_EQ(clan.overallReputation(), c.known ? 1.0f : 0.0f) << c.points;
            EXPECT_EQ(clan.standing(), c.known ? knownDay(w) : 0.0f) << "the day it became known";
            EXPECT_EQ(chronicleCount(w, kChronicleKnown), lines + (c.known ? 1 : 0));
        });
        ASSERT_TRUE(world.clientAgrees()) << c.points;
        ++place;
    }
}

// ---- Ships ----

TEST(PirateHideoutsTest, AClanBuildsShipsForItsPointsUpToTheWorldsLimit)
{
    // Ships at home and ships in convoys are listed apart because both count towards the limit.
    struct Case {
        std::uint32_t activity;
        std::uint32_t laidUp;  // ships it has in the hideout
        std::uint32_t afloat;  // and in convoys of one
        std::uint32_t steps;   // of 500 points earned
        std::uint32_t built;
    };
    // The limit is 6 ships at activity 0 and rises by 5 a level, to 11 and 16. With 2 at home and
    // 3 afloat at activity 1, six more are built: 2 + 3 + 6 = 11. Starting from 4, one step gives
    // one ship, but five steps give only two, as 6 is then reached. The row with no points builds
    // nothing.
    const Case cases[] = {
        {0, 0, 0, 60, 6}, {1, 0, 0, 60, 11}, {2, 0, 0, 60, 16}, {0, 6, 0, 60, 0},
        {0, 4, 0, 1, 1},  {0, 4, 0, 5, 2},   {1, 2, 3, 60, 6},  {0, 0, 0, 0, 0},
    };
    RuleWorld world;
    std::uint32_t place = 0;
    for (const Case& c : cases) {
        world.run([&c, place](ServerData& server, World& w) {
            // Kept so the shared world gets its settings back at the end of the round, and the
            // next row starts from the same flags.
            const std::uint32_t flags = w.settingsFlags();
            setActivity(w, c.activity);
            Trader& clan = PirateTest::foundClan(server, w, place);
            for (std::uint32_t n = 0; n < c.laidUp; ++n) {
                PirateTest::layUpShip(server, clan, home(clan), 0);
            }
            for (std::uint32_t n = 0; n < c.afloat; ++n) {
                // Makes a convoy of a single ship, so the number of calls equals the number of
                // ships afloat.
                ASSERT_NE(Rules::createHideoutConvoy(server, clan, 0), nullptr);
            }
            // One step is 500 points, so 60 steps are 30000, far more than the highest limit can
            // use.
            clan.addPoints(static_cast<std::int32_t>(c.steps * 500));
            Rules::buildPirateShips(server, home(clan));
            // Looks at the ships laid up at home alone; those afloat matter only by reducing how
            // many were built.
            EXPECT_EQ(home(clan).dataPart->laidUpShips.size(), c.laidUp + c.built)
                << "activity " << c.activity << " with " << c.laidUp << " + " << c.afloat;
            EXPECT_EQ(clan.convertedPoints(), c.steps * 500) << "the points are spent even at the limit";
            w.setSettingsFlags(flags);
        });
        ASSERT_TRUE(world.clientAgrees()) << place;
        ++place;
    }
}

TEST(PirateHideoutsTest, TheFirstShipsAreChronicledLaterOnesShownOnFilm)
{
    // Steps are points of 500 earned since the last build; the other two fields are running
    // totals, not the increase of the single step.
    struct Step {
        std::uint32_t steps;
        std::size_t chronicled; // lines of first ships so far
        std::size_t films;      // new-ships films so far
    };
    // One ship first (level 1, but the first ships are only chronicled); then two at once (level
    // 3: a film); then one at level 4 (none).
    const Step steps[] = {{1, 1, 0}, {2, 1, 1}, {1, 1, 1}};
    RuleWorld world;
    // The world may have shown films before the test's own steps, so these are taken off each
    // later count.
    const std::size_t filmsBefore = toldCount(world, Shared::Sv2ClActionType::MessageVideo);
    world.run([](ServerData& server, World& w) { PirateTest::foundClan(server, w, 1); });
    ASSERT_TRUE(world.clientAgrees());
    for (const Step& step : steps) {
        world.run([&step](ServerData& server, World& w) {
            Trader& clan = *w.pirates().traders[kClanList].back();
            clan.addPoints(static_cast<std::int32_t>(step.steps * 500));
            Rules::buildPirateShips(server, home(clan));
            // Stays at 1 through all three steps: the line belongs to the clan's very first ships
            // and is not written again.
            EXPECT_EQ(chronicleCount(w, kChronicleFirstShips), step.chronicled);
        });
        ASSERT_TRUE(world.clientAgrees());
        EXPECT_EQ(toldCount(world, Shared::Sv2ClActionType::MessageVideo) - filmsBefore, step.films);
    }
    world.run([](ServerData&, World& w) {
        // One, two and one ships from the three steps make four, so none was lost to the limit or
        // built twice.
        EXPECT_EQ(w.pirates().traders[kClanList].back()->hideout->dataPart->laidUpShips.size(), 4u);
    });
}

// Follows one ship through the three stages of a repair, the order given, the wait and the end,
// with a sound ship beside it as a control.
TEST(PirateHideoutsTest, ARepairTakesItsTimeThenTheShipIsWhole)
{
    RuleWorld world;
    world.run([](ServerData& server, World& w) {
        Trader& clan = PirateTest::foundClan(server, w, 2);
        Ship& damaged = *PirateTest::layUpShip(server, clan, home(clan), 1);
        Ship& sound = *PirateTest::layUpShip(server, clan, home(clan), 1);
        const std::uint32_t full = damaged.maximumHitPoints();
        // The damage has to be done before the end is worked out, as the repair time is asked of
        // the ship in its present state.
        damaged.setHitPoints(full / 2);
        const std::uint32_t now = w.worldTime();
        // The repair time is a number of days and is turned into steps: three days would end 768
        // steps from now.
        const std::uint32_t end = now + kDay * Shared::DbAccess::shipRepairTime(damaged);

        // The first call sets the date and nothing more; the hull stays at half until that date is
        // reached.
        Rules::repairHideoutShips(home(clan));
        EXPECT_EQ(damaged.valueQ(), end);
        EXPECT_EQ(damaged.hitPoints(), full / 2);
        EXPECT_EQ(sound.valueQ(), 0u);
        // A repeated call must not start the repair anew, or a hideout looking after its ships
        // each day would push the end ahead of itself for ever.
        Rules::repairHideoutShips(home(clan));
        EXPECT_EQ(damaged.valueQ(), end) << "the end stays until it comes";

        // An end equal to the present time already counts as reached. Setting it by hand saves
        // letting days go by in the test.
        damaged.setValueQ(now); // the end has come
        Rules::repairHideoutShips(home(clan));
        // Back to 0, the value of a ship that is not under repair, which later lets it be picked
        // for a convoy.
        EXPECT_EQ(damaged.valueQ(), 0u);
        EXPECT_EQ(damaged.hitPoints(), full);
    });
    EXPECT_TRUE(world.clientAgrees());
}

// ---- Convoys ----

TEST(PirateHideoutsTest, RepairedShipsPutToSeaOneConvoyForEveryFour)
{
    // Ships under repair are part of those laid up, not an addition to them: 7 with 4 repairing
    // leaves 3 ready.
    struct Case {
        std::uint32_t laidUp;
        std::uint32_t repairing;
        std::uint8_t playerRank;
        std::vector<std::size_t> convoys; // their sizes
    };
    // The ready ships divided by four, rounded down, give the number of convoys: 7 make one, 8
    // two, 12 three, and 3 none. The rank gives their size, two ships at ranks 1 and 4 and three
    // at rank 5. In the last row 11 less 3 leaves 8, so two convoys sail.
    const Case cases[] = {
        {7, 0, 1, {2}},       {8, 0, 1, {2, 2}}, {8, 0, 5, {3, 3}},    {12, 0, 5, {3, 3, 3}},
        {3, 0, 1, {}},        {7, 4, 1, {}},     {11, 3, 4, {2, 2}},
    };
    RuleWorld world;
    std::uint32_t place = 0;
    for (const Case& c : cases) {
        world.run([&c, place](ServerData& server, World& w) {
            Trader& player = RuleWorld::trader(w, Role::Player);
            const std::uint8_t rank = player.rank();
            player.setRank(c.playerRank);
            Trader& clan = PirateTest::foundClan(server, w, place);
            for (std::uint32_t n = 0; n < c.laidUp; ++n) {
                Ship* ship = PirateTest::layUpShip(server, clan, home(clan), static_cast<std::uint8_t>(n % 3));
                // Puts the first ships into repair with an end one day ahead, so it cannot fall
                // due during the launch.
                if (n < c.repairing) {
                    ship->setValueQ(w.worldTime() + kDay);
                }
            }
            Rules::launchPirateConvoys(server, home(clan));
            std::vector<std::size_t> sizes;
            for (const auto& convoy : clan.convoys) {
                sizes.push_back(convoy->ships().size());
                // Launching forms and crews the convoy but leaves it in the hideout; sending it
                // out to sea is a separate step.
                EXPECT_EQ(convoy->location(), &home(clan));
                EXPECT_EQ(convoy->state(), kRaiderTask);
                EXPECT_NE(convoy->captain(), nullptr);
                for (const auto& ship : convoy->ships()) {
                    EXPECT_EQ(ship->valueQ(), 0u) << "only repaired ships sail";
                }
            }
            EXPECT_EQ(sizes, c.convoys) << c.laidUp << " laid up, " << c.repairing << " repairing";
            const std::size_t sailing = std::accumulate(c.convoys.begin(), c.convoys.end(), std::size_t{0});
            // Ships not taken stay laid up. With 12 at rank 5 three convoys use 9, so 3 remain.
            EXPECT_EQ(home(clan).dataPart->laidUpShips.size(), c.laidUp - sailing);
            player.setRank(rank);
        });
        ASSERT_TRUE(world.clientAgrees()) << c.laidUp;
        world.run([](ServerData&, World& w) {
            for (const auto& convoy : w.pirates().traders[kClanList].back()->convoys) {
                for (const auto& ship : convoy->ships()) {
                    EXPECT_EQ(ship->byteT(), 1) << "first upgrade";
                }
            }
        });
        ++place;
    }
}

// Repeats the launch's draws on a copy of the generator and expects the very same ships in the
// same order. It ties down the place of the captain's draws between the ships, which a
// rearrangement of the launch would shift.
TEST(PirateHideoutsTest, TheShipsOfAConvoyAreDrawnAmongTheReadyOnesInTurn)
{
    RuleWorld world;
    world.run([](ServerData& server, World& w) {
        Trader& clan = PirateTest::foundClan(server, w, 0);
        std::vector<Ship*> pool;
        // Seven ready ships give exactly one convoy, here of two ships, so the prediction needs no
        // second round.
        for (int n = 0; n < 7; ++n) {
            pool.push_back(PirateTest::layUpShip(server, clan, home(clan), 0));
        }
        // A ship, the captain's two or three skill points, a ship.
        Core::MT19937 draws = server.random();
        // The drawn ship's slot is refilled with the last one, so the second draw runs over six
        // ships in a changed order: if slot 2 is drawn first, the ship once at 6 then stands at 2.
        std::vector<Ship*> expected;
        for (int n = 0; n < 2; ++n) {
            const std::size_t at = draws.nextUInt32() % pool.size();
            expected.push_back(pool[at]);
            pool[at] = pool.back();
            pool.pop_back();
            if (n == 0) {
                // The lowest bit of one draw decides between two and three points: 13 is odd and
                // gives three. One further draw is then used up for each point, and its value does
                // not matter to the ships.
                const std::uint32_t points = 2 + (draws.nextUInt32() & 1u);
                for (std::uint32_t p = 0; p < points; ++p) {
                    draws.nextUInt32();
                }
            }
        }
        Rules::launchPirateConvoys(server, home(clan));
        ASSERT_EQ(clan.convoys.size(), 1u);
        const auto& ships = clan.convoys[0]->ships();
        ASSERT_EQ(ships.size(), 2u);
        EXPECT_EQ(ships[0].get(), expected[0]);
        EXPECT_EQ(ships[1].get(), expected[1]);
        // Both generators give the same next number only if the launch drew exactly as often as
        // the prediction did.
        EXPECT_EQ(server.random().nextUInt32(), draws.nextUInt32()) << "no other draw";
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(PirateHideoutsTest, ConvoysAreMannedByThePlayersRankAndSentOut)
{
    // The percentage is the share of the full crew that is put aboard.
    struct Case {
        bool ignoreRank;
        std::uint8_t playerRank;
        std::uint32_t percent;
    };
    // Ten per cent for rank + 1: rank 0 gives 10, rank 4 gives 50 and rank 9 gives 100. The first
    // row ignores rank 1, which would have given 20, and mans the ship fully.
    const Case cases[] = {{true, 1, 100}, {false, 0, 10}, {false, 4, 50}, {false, 9, 100}};
    RuleWorld world;
    std::uint32_t place = 0;
    for (const Case& c : cases) {
        const std::size_t films = toldCount(world, Shared::Sv2ClActionType::MessageVideo);
        world.run([&c, place](ServerData& server, World& w) {
            Trader& player = RuleWorld::trader(w, Role::Player);
            const std::uint8_t rank = player.rank();
            player.setRank(c.playerRank);
            Trader& clan = PirateTest::foundClan(server, w, place);
            Convoy* convoy = Rules::createHideoutConvoy(server, clan, 1);
            ASSERT_NE(convoy, nullptr);
            Ship& ship = *convoy->ships().at(0);
            // With no guns the expected crew could be 0 in all rows, and the comparison below
            // would show nothing.
            ASSERT_GT(ship.valueByte(), 0) << "a ship with guns";
            Rules::sendPirateConvoysOut(server, home(clan), c.ignoreRank);
            EXPECT_TRUE(ship.flag()) << "armed";
            // Works in whole men before scaling: a full crew of 25 at 50 per cent is 12, held as
            // 12000, not 12500.
            EXPECT_EQ(ship.valueR(), ship.valueS() * c.percent / 100 * 1000) << "rank " << +c.playerRank;
            // Sending the convoy out sets the notice bit, and this is what keeps a second sailing
            // of the clan from being shown.
            EXPECT_EQ(clan.byteI() & 1u, 1u) << "its first sailing shown";
            player.setRank(rank);
        });
        ASSERT_TRUE(world.clientAgrees()) << place;
        world.run([](ServerData&, World& w) {
            Trader& clan = *w.pirates().traders[kClanList].back();
            const Convoy& convoy = *clan.convoys.at(0);
            EXPECT_EQ(convoy.location(), nullptr) << "it has left";
            EXPECT_TRUE(Shared::isOnSeaMap(convoy));
            // The convoy is at sea with its own hideout's cell as target, and that target also
            // marks it as one that can later be called home.
            EXPECT_EQ(convoy.targetCell(), home(clan).mapNode.cell());
        });
        // Compared with the count taken at the start of the round. It is read after the client has
        // caught up, as the film is a message to the client.
        EXPECT_EQ(toldCount(world, Shared::Sv2ClActionType::MessageVideo), films + 1) << "one film per clan";
        ++place;
    }
    // A second sailing is not shown again.
    const std::size_t films = toldCount(world, Shared::Sv2ClActionType::MessageVideo);
    world.run([](ServerData& server, World& w) {
        // Takes the last clan of the table, whose bit was set by its first sailing, and gives it a
        // new convoy, so that there is something to send.
        Trader& clan = *w.pirates().traders[kClanList].back();
        ASSERT_NE(Rules::createHideoutConvoy(server, clan, 1), nullptr);
        Rules::sendPirateConvoysOut(server, home(clan), false);
    });
    ASSERT_TRUE(world.clientAgrees());
    EXPECT_EQ(toldCount(world, Shared::Sv2ClActionType::MessageVideo), films);
}

TEST(PirateHideoutsTest, ABlockadedOrHuntedClanKeepsItsConvoysAtHome)
{
    RuleWorld world;
    world.run([](ServerData& server, World& w) {
        Trader& blockaded = PirateTest::foundClan(server, w, 0);
        Trader& hunted = PirateTest::foundClan(server, w, 1);
        Convoy* first = Rules::createHideoutConvoy(server, blockaded, 1);
        Convoy* second = Rules::createHideoutConvoy(server, hunted, 1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // The blockade takes effect after this run has ended, so the attempt to sail is made in a
        // later one, once it is confirmed to be there.
        server.sendQueue().push(
            new Shared::DbActionHideoutBlockade(&home(blockaded), RuleWorld::trader(w, Role::Player).convoys[1].get()));
        // A negative standing is what marks the clan as hunted here; it has no blockade, so the
        // two reasons for staying at home are tested apart.
        hunted.setStanding(-1.0f);
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([](ServerData& server, World& w) {
        const auto& clans = w.pirates().traders[kClanList];
        ASSERT_NE(home(*clans.at(1)).dataPart->blockade, nullptr);
        // Position 0 belongs to the pirate the rule world brings along; the two clans founded
        // above follow it.
        for (const std::size_t n : {1u, 2u}) {
            Rules::sendPirateConvoysOut(server, home(*clans.at(n)), true);
        }
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([](ServerData&, World& w) {
        const auto& clans = w.pirates().traders[kClanList];
        for (const std::size_t n : {1u, 2u}) {
            Trader& clan = *clans.at(n);
            EXPECT_EQ(clan.convoys[0]->location(), &home(clan));
            // The check for blockade and hunt has to come before the manning, so a convoy held
            // back has neither crew nor a first sailing marked.
            EXPECT_EQ(clan.convoys[0]->ships()[0]->valueR(), 0u) << "not manned";
            EXPECT_EQ(clan.byteI() & 1u, 0u);
        }
    });
}

TEST(PirateHideoutsTest, TheClanOfANewPlayerSendsOutSixUpgradedShips)
{
    RuleWorld world(PirateTest::withoutClans);
    world.run([](ServerData& server, World& w) {
        Trader& player = RuleWorld::trader(w, Role::Player);
        player.setRank(3);
        // Calls the step for a new player directly. At rank 3 it founds a single clan, and the
        // convoys it sends are looked at in the next run.
        Server::ServerActionPlayerCreate::preparePirates(server, player);
        ASSERT_EQ(w.pirates().traders[kClanList].size(), 1u);
        EXPECT_EQ(w.pirates().traders[kClanList][0]->byteI() & 1u, 1u) << "a quiet clan: its first sailing goes unshown";
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([](ServerData&, World& w) {
        Trader& clan = *w.pirates().traders[kClanList][0];
        ASSERT_EQ(clan.convoys.size(), 6u);
        // Types 1 to 3 come round twice, one ship to a convoy, in the order in which the convoys
        // were made.
        const std::uint8_t types[] = {1, 2, 3, 1, 2, 3};
        for (std::size_t n = 0; n < clan.convoys.size(); ++n) {
            const Convoy& convoy = *clan.convoys[n];
            ASSERT_EQ(convoy.ships().size(), 1u);
            const Ship& ship = *convoy.ships()[0];
            EXPECT_EQ(ship.type(), types[n]);
            EXPECT_EQ(ship.byteT(), 2) << "second upgrade";
            EXPECT_EQ(convoy.location(), nullptr) << "sent out";
            EXPECT_NE(convoy.captain(), nullptr);
        }
    });
}

// ---- Being seen ----

TEST(PirateHideoutsTest, AConvoyNearTheHideoutMaySightItsClanOnce)
{
    // Finds a seed whose first draw, taken modulo 100, meets the given wish, so a test can force
    // one outcome of a chance.
    const auto seedWhere = [](auto wish) {
        std::uint32_t seed = 1;
        while (!wish(Core::MT19937(seed).nextUInt32() % 100)) {
            ++seed;
        }
        return seed;
    };
    // 51 and 50 are neighbours on both sides of the limit: a draw has to be above 50 for the clan
    // to be seen.
    const std::uint32_t sighted = seedWhere([](std::uint32_t r) { return r == 51; });
    const std::uint32_t missed = seedWhere([](std::uint32_t r) { return r == 50; });
    RuleWorld world(convoysAboutPlaceZero);
    world.run([&](ServerData& server, World& w) {
        Trader& clan = PirateTest::foundClan(server, w, 0);
        Trader& alone = PirateTest::foundClan(server, w, 6); // nobody sails near place 6

        server.random().seed(missed);
        Rules::checkPirateSighted(server, clan, &home(clan));
        EXPECT_EQ(clan.overallReputation(), 0.0f) << "a draw of 50 sees nothing";
        // The same lucky draw is given to a clan that has no convoy near it, so only the missing
        // witness can keep it unknown.
        server.random().seed(sighted);
        Rules::checkPirateSighted(server, alone, nullptr);
        EXPECT_EQ(alone.overallReputation(), 0.0f) << "nobody near to see it";

        // Seeded once more, since the check before may have used up the prepared number.
        server.random().seed(sighted);
        const std::size_t lines = chronicleCount(w, kChronicleKnown);
        // Passes null where the call with the missed draw named the hideout: the clan's own place
        // is found either way.
        Rules::checkPirateSighted(server, clan, nullptr);
        EXPECT_EQ(clan.overallReputation(), 1.0f) << "the player's convoy nearby sees it";
        EXPECT_EQ(clan.standing(), knownDay(w));
        EXPECT_EQ(chronicleCount(w, kChronicleKnown), lines + 1);

        // Known, it draws no more, not even when its convoys sail.
        ASSERT_NE(Rules::createHideoutConvoy(server, clan, 1), nullptr);
        // A copy taken before the calls. If none of them draws, both generators still give the
        // same next number.
        Core::MT19937 draws = server.random();
        Rules::checkPirateSighted(server, clan, nullptr);
        Rules::sendPirateConvoysOut(server, home(clan), true);
        // Takes one number from each generator, which keeps them in step for the second comparison
        // further down.
        EXPECT_EQ(server.random().nextUInt32(), draws.nextUInt32());
        Trader& roamer = RuleWorld::trader(w, Role::Pirate);
        // Lent the roaming kind for a single call and given its own back at once, so the server's
        // world again matches the client's in the final check.
        roamer.kind = PirateTest::kRoamingKind;
        Rules::checkPirateSighted(server, roamer, &home(clan));
        roamer.kind = kClanKind;
        EXPECT_EQ(server.random().nextUInt32(), draws.nextUInt32()) << "nor does a pirate of another kind";
    });
    EXPECT_TRUE(world.clientAgrees());
}

// ---- A blockade ----

// The clan at place 0 blockaded by the player's convoy (of the given index; none without one),
// which has its own cell as its target when asked; applied by the next pass.
void blockadePlaceZero(RuleWorld& world, std::size_t blockader, bool target, std::uint16_t points = 0)
{
    // Captures by copy, so the lambda depends on none of the helper's parameters. It only prepares
    // things: the clan exists when the run ends, but callers look at the blockade in a later run.
    world.run([=](ServerData& server, World& w) {
        Trader& clan = PirateTest::foundClan(server, w, 0, points);
        Convoy* convoy =
            blockader < 3 ? RuleWorld::trader(w, Role::Player).convoys.at(blockader).get() : nullptr;
        if (convoy != nullptr && target) {
            arrived(server, *convoy);
        }
        server.sendQueue().push(new Shared::DbActionHideoutBlockade(&home(clan), convoy));
    });
}

// New clans are appended, so this is the one founded last. It still finds the clan after its
// hideout has fallen, as the trader itself remains in the list.
Trader& lastClan(World& w) { return *w.pirates().traders[kClanList].back(); }

// Looks for the kind alone and not for a certain clan, which is enough while a test has at most
// one clan waiting.
bool respawnPlanned(const World& w)
{
    return std::any_of(w.worldEvents().begin(), w.worldEvents().end(), [](const auto& event) {
        return event->kind() == Database::EventWorldPirateClanRespawn::kKind;
    });
}

TEST(PirateHideoutsTest, ABlockadeEndsWhenItsConvoyIsNotThere)
{
    struct Case {
        const char* what;
        std::size_t convoy; // of the player; 3 none
        bool target;
    };
    // Each row lacks one condition: no convoy at all, one with a target but too far away, and one
    // about 2.2 cells off that has no target and so does not count as having arrived.
    const Case cases[] = {
        {"no blockader", 3, true},
        {"a blockader far off", 1, true},
        {"a blockader near without a target", 2, false},
    };
    for (const Case& c : cases) {
        RuleWorld world(convoysAboutPlaceZero);
        blockadePlaceZero(world, c.convoy, c.target);
        ASSERT_TRUE(world.clientAgrees()) << c.what;
        world.run([&c](ServerData& server, World& w) {
            // The result is returned at once, but the blockade itself is read in the next run,
            // when its removal has been applied.
            EXPECT_EQ(Rules::defendHideout(server, home(lastClan(w))), Defence::Lifted) << c.what;
        });
        ASSERT_TRUE(world.clientAgrees()) << c.what;
        world.run([&c](ServerData&, World& w) {
            EXPECT_EQ(home(lastClan(w)).dataPart->blockade, nullptr) << c.what;
            // Lifting the blockade must leave the hideout standing, in contrast to the result
            // Lost.
            EXPECT_EQ(w.pirates().hideouts.size(), 1u) << c.what;
        });
    }
}

TEST(PirateHideoutsTest, BlockadedPiratesSallyOutInConvoysOfThree)
{
    RuleWorld world(convoysAboutPlaceZero);
    blockadePlaceZero(world, 2, true);
    world.run([](ServerData& server, World& w) {
        Trader& clan = lastClan(w);
        // Four ships are one more than a convoy holds, so a full convoy of three and a rest of one
        // have to come out.
        for (int n = 0; n < 4; ++n) {
            Ship* ship = PirateTest::layUpShip(server, clan, home(clan), 1);
            // An end in the future would keep the ship out of an ordinary launch; in defence it
            // must be ignored.
            ship->setValueQ(w.worldTime() + kDay); // under repair: they sail all the same
        }
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([](ServerData& server, World& w) {
        Trader& clan = lastClan(w);
        ASSERT_NE(home(clan).dataPart->blockade, nullptr);
        EXPECT_EQ(Rules::defendHideout(server, home(clan)), Defence::Sallied);
        ASSERT_EQ(clan.convoys.size(), 2u);
        EXPECT_EQ(clan.convoys[0]->ships().size(), 3u);
        EXPECT_EQ(clan.convoys[1]->ships().size(), 1u);
        const Convoy& sally = *clan.convoys[0];
        EXPECT_EQ(sally.state(), kRaiderTask);
        EXPECT_NE(sally.flagWord() & Convoy::kStateFlag, 0) << "hostile";
        ASSERT_FALSE(w.seaBattles().empty()) << "it has come out to fight";
        // The pirates enter the battle as its second party, so the blockading convoy does not
        // stand in that place.
        EXPECT_EQ(w.seaBattles().back()->secondParty(), &sally);
        for (const auto& ship : sally.ships()) {
            // In defence the crew does not depend on the player's rank; all men the ship can take
            // are aboard.
            EXPECT_EQ(ship->valueR(), ship->valueS() * 1000u) << "fully manned";
        }
        EXPECT_EQ(clan.convoys[1]->state(), 0u) << "the rest waits at home, on no task";
        EXPECT_TRUE(home(clan).dataPart->laidUpShips.empty());
    });
    EXPECT_TRUE(world.clientAgrees());
}

// The clan has points but neither ships nor convoys, so nothing can answer the blockade. The test
// follows it through the fall of the hideout, the time without one and the return.
TEST(PirateHideoutsTest, AnUndefendedHideoutFallsAndItsClanComesBackLater)
{
    RuleWorld world(convoysAboutPlaceZero);
    blockadePlaceZero(world, 2, true, 5000);
    ASSERT_TRUE(world.clientAgrees());
    // The length of the clan history is taken before the fall and handed out, as the entry is
    // checked in the next run.
    const std::size_t history = world.look([](ServerData& server, World& w) {
        const std::size_t before = w.pirates().clanHistory.size();
        EXPECT_EQ(Rules::defendHideout(server, home(lastClan(w))), Defence::Lost);
        return before;
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([history](ServerData&, World& w) {
        Trader& clan = lastClan(w);
        ASSERT_FALSE(w.flotsam().empty());
        const Database::Flotsam& goods = *w.flotsam().back();
        EXPECT_EQ(goods.value(), 0u) << "goods";
        // 7680 steps are 30 days of 256, counted from the time of the fall.
        EXPECT_EQ(goods.timerStep(), w.worldTime() + 7680);
        EXPECT_EQ(goods.node().cell(), PirateTest::nearPlace(0, 0, 0));
        EXPECT_TRUE(w.pirates().hideouts.empty()) << "the hideout is gone";
        EXPECT_EQ(clan.hideout, nullptr);
        EXPECT_EQ(clan.overallReputation(), 0.0f);
        // The 5000 points given at the start are gone, together with rank and pirate data, but the
        // trader itself stays in the clan list to be used again.
        EXPECT_EQ(clan.money(), 0) << "no points";
        EXPECT_EQ(clan.rank(), 0);
        EXPECT_EQ(clan.pirateInfo(), nullptr);
        EXPECT_EQ(w.pirates().clanHistory.size(), history + 1);
        EXPECT_EQ(chronicleCount(w, kChronicleHideoutLost), 1u);
        const auto& events = w.worldEvents();
        const auto it = std::find_if(events.begin(), events.end(), [](const auto& event) {
            return event->kind() == Database::EventWorldPirateClanRespawn::kKind;
        });
        ASSERT_NE(it, events.end()) << "the clan waits";
        // 84 days of 256 steps are 21504.
        EXPECT_EQ((*it)->dueTime(), w.worldTime() + 21504) << "84 days at the middle difficulty";
        // The cast is unchecked and relies on the search above having compared the kind.
        EXPECT_EQ(static_cast<const Database::EventWorldPirateClanRespawn&>(**it).pirates.get(), &clan);
    });

    // Its day comes: it returns at a free place with what it had and 2000 more.
    const std::uint32_t names = world.look([](ServerData& server, World& w) {
        const auto& events = w.worldEvents();
        const auto it = std::find_if(events.begin(), events.end(), [](const auto& event) {
            return event->kind() == Database::EventWorldPirateClanRespawn::kKind;
        });
        // Read before the return, because naming the clan moves this index on to the next name.
        const std::uint32_t next = w.pirates().value;
        auto& respawn = static_cast<Database::EventWorldPirateClanRespawn&>(**it);
        // Runs the stored event directly instead of waiting for its day. The result 0 means it is
        // not planned again, and the next run finds it gone from the world's events.
        EXPECT_EQ((Server::runStoredEvent<World, Database::EventWorldPirateClanRespawn>(server, w, respawn)), 0u);
        return next;
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([names](ServerData&, World& w) {
        Trader& clan = lastClan(w);
        EXPECT_FALSE(respawnPlanned(w));
        ASSERT_NE(clan.hideout, nullptr);
        EXPECT_EQ(clan.hideout->getResidentTrader(), &clan);
        // The points were cleared with the hideout, so the clan starts from 0 and the 2000 are all
        // it has.
        EXPECT_EQ(clan.earnedPoints(), 2000);
        EXPECT_EQ(clan.nameBytes.familyName, names) << "under the next pirate name";
        EXPECT_NE(clan.pirateInfo(), nullptr);
    });
}

TEST(PirateHideoutsTest, AClanWithNoPlaceToReturnToIsGone)
{
    RuleWorld world;
    world.run([](ServerData& server, World& w) {
        // Empty hideouts on all sites leave no free place, although nobody lives in them.
        for (std::uint32_t place = 0; place < server.rules().hideoutSites.size(); ++place) {
            ASSERT_NE(Rules::createHideout(server, w, place), nullptr);
        }
        // The refusal has a consequence: the clan is not kept for another try, and the next run
        // finds the clan list empty.
        EXPECT_FALSE(Rules::respawnPirateClan(server, RuleWorld::trader(w, Role::Pirate)));
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([](ServerData&, World& w) { EXPECT_TRUE(w.pirates().traders[kClanList].empty()); });
}

// The rule world's pirate becomes the clan of a hideout at place 0; its convoys there have
// arrived (its first, far off, has no target).
void pirateAtPlaceZero(RuleWorld& world)
{
    world.run([](ServerData& server, World& w) {
        Trader& clan = RuleWorld::trader(w, Role::Pirate);
        Hideout* hideout = Rules::createHideout(server, w, 0);
        // Uses the action of a returning clan to move an existing pirate, with its convoys, into
        // the new hideout. Founding a clan would make another trader without any.
        server.sendQueue().push(new Shared::DbActionPirateClanRespawn(&clan, hideout, {8, 255, 0}, 0));
        // The convoys at 1 and 2 lie about 8.5 and 20 cells off. The one at 0 is left without a
        // target on purpose, as the recall test needs such a convoy.
        for (const std::size_t n : {1u, 2u}) {
            arrived(server, *clan.convoys.at(n));
        }
    });
}

TEST(PirateHideoutsTest, AClanBeatenWithConvoysAtSeaMovesOnAndStays)
{
    RuleWorld world(convoysAboutPlaceZero);
    pirateAtPlaceZero(world);
    ASSERT_TRUE(world.clientAgrees());
    const std::size_t history = world.look([](ServerData& server, World& w) {
        Trader& clan = RuleWorld::trader(w, Role::Pirate);
        EXPECT_EQ(home(clan).getResidentTrader(), &clan);
        const std::size_t before = w.pirates().clanHistory.size();
        // Called directly, without a blockade or a battle, so the only thing that decides between
        // moving on and vanishing is that the clan still has convoys.
        Rules::loseHideout(server, home(clan));
        return before;
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([history](ServerData&, World& w) {
        Trader& clan = RuleWorld::trader(w, Role::Pirate);
        EXPECT_EQ(w.pirates().clanHistory.size(), history + 1);
        EXPECT_EQ(chronicleCount(w, kChronicleHideoutLost), 1u);
        ASSERT_EQ(w.pirates().hideouts.size(), 1u) << "the hideout is not destroyed";
        // The place lost must not be chosen again, so any index but 0 will do; which one is not
        // fixed by the test.
        EXPECT_NE(w.pirates().hideouts[0]->index, 0) << "it moved to another place";
        EXPECT_EQ(clan.hideout.get(), w.pirates().hideouts[0].get());
        EXPECT_EQ(w.pirates().traders[kClanList].at(0).get(), &clan) << "the clan stays";
        // All three convoys stay with the clan through the move, and as it never left, no return
        // may be planned for it.
        EXPECT_EQ(clan.convoys.size(), 3u);
        EXPECT_FALSE(respawnPlanned(w)) << "no return planned";
    });
}

TEST(PirateHideoutsTest, ConvoysNearAHideoutUnderBlockadeAreCalledHome)
{
    RuleWorld world(convoysAboutPlaceZero);
    pirateAtPlaceZero(world);
    world.run([](ServerData& server, World& w) {
        Convoy& blockader = *RuleWorld::trader(w, Role::Player).convoys.at(2);
        // The blockader needs its target first. Without one the blockade would simply be lifted
        // and no convoy called home.
        arrived(server, blockader);
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([](ServerData& server, World& w) {
        Trader& clan = RuleWorld::trader(w, Role::Pirate);
        // Pushed in a run of its own, after the moves have been applied, so the blockader has
        // already arrived when the blockade begins.
        server.sendQueue().push(
            new Shared::DbActionHideoutBlockade(&home(clan), RuleWorld::trader(w, Role::Player).convoys.at(2).get()));
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([](ServerData& server, World& w) {
        // Neither lifted nor lost: no ships are laid up to sally with, but a convoy is near enough
        // to come, so the decision is put off.
        EXPECT_EQ(Rules::defendHideout(server, home(RuleWorld::trader(w, Role::Pirate))), Defence::Pending);
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([](ServerData&, World& w) {
        Trader& clan = RuleWorld::trader(w, Role::Pirate);
        // The recall is applied after the defence has returned, so the positions are read one run
        // later. Distance and target are both needed: convoy 1 has both, convoy 2 fails by
        // distance and convoy 0 has no target.
        EXPECT_EQ(clan.convoys.at(1)->location(), &home(clan)) << "8.5 cells off: home";
        EXPECT_EQ(clan.convoys.at(2)->location(), nullptr) << "20 cells off: too far";
        EXPECT_EQ(clan.convoys.at(0)->location(), nullptr) << "without a target: not called";
        EXPECT_EQ(w.pirates().hideouts.size(), 1u);
    });
}

} // namespace
