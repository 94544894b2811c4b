// The pirate clans and the roaming pirates: how many clans the player's rank brings and where they
// live, their names, the bounty on a beaten clan convoy, the roaming pirates' ships, crews and
// captains, and the loot they bring home.
#include "server/PirateWorld.h"

#include "core/MT19937.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/SeaBattleRules.h"
#include "server/Engine/ServerData.h"
#include "server/Pirates/PirateRules.h"
#include "server/Players/MessageActions.h"
#include "server/World/EventRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAction/Hideout/DbActionPirateCreate.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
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
using PirateTest::kRoamingKind;
using PirateTest::kRoamingList;
using Server::ServerData;
using TestSupport::RuleWorld;
using Role = TestSupport::RuleWorld::Role;
namespace Rules = Server::DbAccess;

// Compared with ChronicleEntry::kind to find the line that announces a new clan; a quietly founded
// clan must leave no such line.
constexpr std::uint8_t kChronicleNewClan = 2;

// Searches from the back, so among several entries of one kind the newest is returned. The result
// points into the world's own entries, not to a copy, and is null when the kind does not occur, so
// callers check it before reading a field.
const Database::ChronicleEntry* lastChronicleOfKind(const World& w, std::uint8_t kind)
{
    const auto& entries = w.chronicle().entries;
    const auto it = std::find_if(entries.rbegin(), entries.rend(),
                                 [kind](const Database::ChronicleEntry& entry) { return entry.kind == kind; });
    // Dereferencing the reverse iterator gives the found element itself; taking its address only
    // after the comparison with rend() keeps an empty chronicle from being read.
    return it != entries.rend() ? &*it : nullptr;
}

// Counts the clan list only. Roaming pirates stand in a list of their own, so they never change
// this number.
std::size_t clanCount(const World& w) { return w.pirates().traders[kClanList].size(); }

// ---- How many clans, and where ----

TEST(PirateClansTest, TheClansFollowThePlayersRankOneHideoutEach)
{
    // One rank given to the player and the clan total expected afterwards. The total is
    // cumulative, because all steps run on the same world.
    struct Step {
        std::uint8_t rank;
        std::size_t clans; // in the world after the rank's spawn
    };
    // Ranks below 3 bring no clan, ranks 3 and 4 bring one, and from rank 5 each rank adds one
    // until rank 8 reaches five. The last row drops back to rank 3 and still expects five: a fall
    // in rank takes no clan away. The order of the rows matters, as each one starts from the clans
    // left by the row before.
    const Step steps[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1},  {5, 2},
                          {6, 3}, {7, 4}, {8, 5}, {9, 5}, {10, 5}, {3, 5}};
    RuleWorld world(PirateTest::withoutClans);
    for (const Step& step : steps) {
        world.run([&step](ServerData& server, World& w) {
            Trader& player = RuleWorld::trader(w, Role::Player);
            const std::size_t before = clanCount(w);
            player.setRank(step.rank);
            // The return value must say whether a clan was added in this very call. At rank 4 one
            // clan is wanted and one is there, so it is false; at rank 6 there are two and three
            // are wanted, so it is true. The unary plus turns the 8-bit rank into an int, which
            // the stream prints as a number and not as a character.
            EXPECT_EQ(Rules::spawnPirates(server, player, true, 0), step.clans > before) << "rank " << +step.rank;
            EXPECT_EQ(clanCount(w), step.clans) << "rank " << +step.rank;
        });
    }
    world.run([](ServerData& server, World& w) {
        std::set<std::uint8_t> places;
        for (const auto& clan : w.pirates().traders[kClanList]) {
            // Must come before the lines that follow the pointer. A failing ASSERT leaves this
            // lambda only, not the whole test, so the lines after the run still execute.
            ASSERT_NE(clan->hideout, nullptr);
            EXPECT_EQ(clan->kind, kClanKind);
            // The link has to hold both ways: the clan knows its hideout, and the hideout names
            // that clan as its resident.
            EXPECT_EQ(clan->hideout->getResidentTrader(), clan.get());
            EXPECT_LT(clan->hideout->index, server.rules().hideoutSites.size());
            // The set swallows duplicates, so two clans sharing a place would leave fewer than
            // five entries for the check after the loop.
            places.insert(clan->hideout->index);
            EXPECT_EQ(clan->nameBytes.region, 8);
            EXPECT_EQ(clan->nameBytes.firstName, 255);
        }
        EXPECT_EQ(places.size(), 5u) << "every clan at a place of its own";
        // As many hideouts as clans: the calls that added no clan must not have left an empty
        // hideout behind.
        EXPECT_EQ(w.pirates().hideouts.size(), 5u);
    });
    EXPECT_TRUE(world.clientAgrees());
}

// Predicts the places by repeating the draw on a copy of the server's generator, then compares
// them with what the spawn chose. Any change to the number or order of draws in the spawn, or to
// the way the list of free places shrinks, shows up here.
TEST(PirateClansTest, FreePlacesAreDrawnInTurnTheLastMovingIntoTheDrawnSlot)
{
    // Declared before the world because locals are destroyed in reverse order: the names then
    // outlive the world that is given their manager.
    const PirateTest::DataSetNames names;
    RuleWorld world(PirateTest::withoutClans, RuleWorld::kShortRunAhead, {.names = names.manager()});
    world.run([](ServerData& server, World& w) {
        // Two places are occupied beforehand so that a position in the list of free places differs
        // from the place number, which a mix-up of the two would reveal.
        PirateTest::foundClan(server, w, 0);
        PirateTest::foundClan(server, w, 5);
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([](ServerData& server, World& w) {
        // The free places in ascending order. With 0 and 5 taken, position 0 holds place 1 and
        // position 4 holds place 6.
        std::vector<std::uint32_t> free;
        for (std::uint32_t place = 0; place < server.rules().hideoutSites.size(); ++place) {
            if (place != 0 && place != 5) {
                free.push_back(place);
            }
        }
        // A copy, so drawing from it leaves the server's generator where it is. It has to be taken
        // before the spawn, which then starts from the same state.
        Core::MT19937 draws = server.random();
        std::vector<std::uint32_t> expected;
        for (int clan = 0; clan < 2; ++clan) {
            // The divisor is the number of places still free, so it is smaller by one for the
            // second clan.
            const std::size_t at = draws.nextUInt32() % free.size();
            expected.push_back(free[at]);
            // The last entry fills the gap and the list is cut by one, which changes the order for
            // the next draw. With {1, 2, 3, 4, 6, 7} a draw of 8 gives position 2, so place 3 is
            // taken and {1, 2, 7, 4, 6} remains. If the last position is drawn, the assignment
            // changes nothing and the entry is just removed.
            free[at] = free.back();
            free.pop_back();
        }
        // The index of the next pirate name. It is read before the spawn because the spawn moves
        // it on.
        const std::uint32_t firstName = w.pirates().value;
        Trader& player = RuleWorld::trader(w, Role::Player);
        player.setRank(7); // four clans wanted, two more than there are
        ASSERT_TRUE(Rules::spawnPirates(server, player, false, 0));
        ASSERT_EQ(clanCount(w), 4u);
        for (std::size_t n = 0; n < 2; ++n) {
            // The two clans founded by hand hold positions 0 and 1, and new ones are appended, so
            // the spawned clans start at 2.
            const Trader& clan = *w.pirates().traders[kClanList][2 + n];
            EXPECT_EQ(clan.hideout->index, expected[n]) << "clan " << n;
            EXPECT_EQ(clan.nameBytes.familyName, firstName + n) << "the names run on";
        }
    });
    EXPECT_TRUE(world.clientAgrees());
}

// Runs the same spawn twice, announced and quiet, in separate worlds, so that a chronicle line or
// notice bit from one case cannot be mistaken for a result of the other.
TEST(PirateClansTest, AnAnnouncedClanIsChronicledAQuietOneHasItsFirstSailingShown)
{
    // The two expected results are opposites: either the chronicle tells of the clan or the notice
    // bit is already set, not both.
    struct Case {
        bool announce;
        bool chronicled;
        bool noticeSet;
    };
    for (const Case& c : {Case{true, true, false}, Case{false, false, true}}) {
        RuleWorld world(PirateTest::withoutClans);
        world.run([&c](ServerData& server, World& w) {
            Trader& player = RuleWorld::trader(w, Role::Player);
            player.setRank(3);
            // Taken before the spawn so that the check can ask for exactly one more line, or none,
            // whatever the world's chronicle already holds.
            const std::size_t lines = w.chronicle().entries.size();
            ASSERT_TRUE(Rules::spawnPirates(server, player, c.announce, 2000));
            const Trader& clan = *w.pirates().traders[kClanList].at(0);
            EXPECT_EQ(clan.earnedPoints(), 2000) << "the value passed on becomes its points";
            // Bit 0 marks the first sailing as already dealt with. A quiet clan starts with it
            // set, so its first sailing brings no film; an announced clan starts with it clear.
            EXPECT_EQ((clan.byteI() & 1u) != 0, c.noticeSet) << c.announce;
            // Null is the normal result for the quiet case, which is why the line's fields are
            // read only under the chronicled branch.
            const Database::ChronicleEntry* line = lastChronicleOfKind(w, kChronicleNewClan);
            EXPECT_EQ(w.chronicle().entries.size(), lines + (c.chronicled ? 1 : 0)) << c.announce;
            if (c.chronicled) {
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(line->extra, clan.nameBytes.familyName);
                // Clearing the low eight bits rounds the time down to the start of its day, as a
                // day has 256 steps: 1000 becomes 768. The entry carries the day's beginning, not
                // the moment of the spawn.
                EXPECT_EQ(line->step, w.worldTime() & ~0xFFu);
            }
        });
        EXPECT_TRUE(world.clientAgrees()) << c.announce;
    }
}

// Starts the name index at the last name and lets two clans appear in one call, so the wrap falls
// between them.
TEST(PirateClansTest, ThePirateNamesWrapAfterTheLast)
{
    const PirateTest::DataSetNames names;
    const std::uint32_t count = names.pirateNames();
    ASSERT_GE(count, 8u) << "the data set names at least eight pirates";
    RuleWorld world(PirateTest::withoutClans, RuleWorld::kShortRunAhead, {.names = names.manager()});
    world.run([count](ServerData& server, World& w) {
        // The next clan takes this index, the last valid one, since names are numbered from 0.
        w.pirates().value = count - 1;
        Trader& player = RuleWorld::trader(w, Role::Player);
        // From no clans, rank 5 asks for two, just enough to have one name before the wrap and one
        // after it.
        player.setRank(5);
        ASSERT_TRUE(Rules::spawnPirates(server, player, true, 0));
        ASSERT_EQ(clanCount(w), 2u);
        EXPECT_EQ(w.pirates().traders[kClanList][0]->nameBytes.familyName, count - 1);
        EXPECT_EQ(w.pirates().traders[kClanList][1]->nameBytes.familyName, 0) << "after the last the first";
        // Name 0 went to the second clan, so the index must stand at 1 and not at count + 1.
        EXPECT_EQ(w.pirates().value, 1u);
    });
    EXPECT_TRUE(world.clientAgrees());
}

// Fills the whole list of sites with empty hideouts. A place counts as taken as soon as a hideout
// stands there, even if no pirate lives in it.
TEST(PirateClansTest, WithEveryPlaceTakenNoClanComes)
{
    RuleWorld world(PirateTest::withoutClans);
    world.run([](ServerData& server, World& w) {
        for (std::uint32_t place = 0; place < server.rules().hideoutSites.size(); ++place) {
            ASSERT_NE(Rules::createHideout(server, w, place), nullptr);
        }
        // The number of sites is the first index past the end, the nearest wrong value, and must
        // give null instead of a hideout.
        EXPECT_EQ(Rules::createHideout(server, w, static_cast<std::uint32_t>(server.rules().hideoutSites.size())),
                  nullptr)
            << "no place of that number";
        Trader& player = RuleWorld::trader(w, Role::Player);
        // Rank 9 would bring five clans, so the failure can come only from the lack of places and
        // not from the rank.
        player.setRank(9);
        EXPECT_FALSE(Rules::spawnPirates(server, player, true, 0));
        EXPECT_EQ(clanCount(w), 0u);
    });
    EXPECT_TRUE(world.clientAgrees());
}

// Drives the spawn through the trader's daily event instead of calling it directly, first just
// below the rank that brings a clan and then at it.
TEST(PirateClansTest, ARankThreePlayerMeetsTheFirstClanAtTheNextDailyUpdate)
{
    RuleWorld world(PirateTest::withoutClans);
    world.run([](ServerData& server, World& w) {
        Trader& player = RuleWorld::trader(w, Role::Player);
        player.setRank(2);
        Server::runLogicEvent<Trader, Server::kTraderDaily>(server, player, w.worldTime());
        // The daily event could change the rank itself; were it to do so, the count in the
        // following line would prove nothing about rank 2.
        ASSERT_EQ(player.rank(), 2) << "the day keeps the rank";
        EXPECT_EQ(clanCount(w), 0u) << "rank 2 has no pirates";
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([](ServerData& server, World& w) {
        Trader& player = RuleWorld::trader(w, Role::Player);
        player.setRank(3);
        Server::runLogicEvent<Trader, Server::kTraderDaily>(server, player, w.worldTime());
        ASSERT_EQ(clanCount(w), 1u);
        const Trader& clan = *w.pirates().traders[kClanList][0];
        // The points come from the daily event, as the test passes no value of its own.
        EXPECT_EQ(clan.earnedPoints(), 2000);
        ASSERT_NE(lastChronicleOfKind(w, kChronicleNewClan), nullptr) << "the day announces it";
    });
    EXPECT_TRUE(world.clientAgrees());
}

// Works out the order of all sites by distance on its own, then occupies the nearest ones step by
// step and watches which place the rule hands out next.
TEST(PirateClansTest, ATownGetsTheNearestPlaceNoPirateLivesAt)
{
    RuleWorld world(PirateTest::withoutClans);
    world.run([](ServerData& server, World& w) {
        Database::Town& town = RuleWorld::town(w, 0);
        const auto& sites = server.rules().hideoutSites;
        // The places by their distance from the town, nearest first (the first of equal ones).
        std::vector<std::uint32_t> byDistance(sites.size());
        // Starts as 0, 1, 2 and so on; the sort then arranges the indices while the sites
        // themselves stay where they are.
        for (std::uint32_t i = 0; i < byDistance.size(); ++i) {
            byDistance[i] = i;
        }
        const Database::SeaMapCell at = town.mapNode.cell();
        // Squared distance is enough for comparing: 3 and 4 cells off gives 25, and leaving out
        // the root does not change the order.
        const auto distance = [&](std::uint32_t i) {
            const float dx = static_cast<float>(sites[i].mapX) - at.x;
            const float dy = static_cast<float>(sites[i].mapY) - at.y;
            return dx * dx + dy * dy;
        };
        // Must be a stable sort: sites equally far away keep their index order, so the lower index
        // wins. An ordinary sort could swap them and make the expected place depend on the
        // library.
        std::stable_sort(byDistance.begin(), byDistance.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return distance(a) < distance(b); });

        Hideout* made = Rules::hideoutForTown(server, town);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->index, byDistance[0]) << "made at the nearest place";
        EXPECT_EQ(w.pirates().hideouts.size(), 1u);
        // The second call must find the hideout just made, since it has no resident, and must not
        // create another one on the same place.
        EXPECT_EQ(Rules::hideoutForTown(server, town), made) << "an empty hideout there is taken as it is";
        EXPECT_EQ(w.pirates().hideouts.size(), 1u);

        // The second nearest place gets a clan at once, so that after the next step both of the
        // nearest places are inhabited.
        PirateTest::foundClan(server, w, byDistance[1]);
        // Settles a pirate in the hideout that already exists, turning it from one that can be
        // reused into one that must be skipped.
        auto* settle = new Shared::DbActionPirateCreate(static_cast<std::uint8_t>(kClanKind), 0, made, {}, false);
        // Takes a reference before the push, so the action can still be asked for its trader
        // afterwards, whatever the queue does with its own hold on it.
        const Core::RefPtr<Shared::DbActionPirateCreate> hold(settle);
        server.sendQueue().push(settle);
        ASSERT_EQ(made->getResidentTrader(), hold->trader());
        Hideout* third = Rules::hideoutForTown(server, town);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->index, byDistance[2]) << "places with a pirate at home are passed over";
    });
    EXPECT_TRUE(world.clientAgrees());
}

// ---- The bounty ----

TEST(PirateClansTest, APlayerBeatingAClanConvoyEarnsItsBounty)
{
    // The wealth sets the rank value on which the bounty depends; the two money fields are the
    // player's purse right before and right after the call.
    struct Case {
        std::uint64_t wealth; // the player's, which gives his rank value
        std::int32_t money;   // before
        std::int32_t after;
    };
    // Rank values 500, 1500, 3000, 12000 by the data set's standard payments; the clan has one
    // convoy: bounty = value x 4 / 3000, in hundreds.
    const Case cases[] = {
        {0, 1000, 1000},
        {250000, 1000, 1200},
        {1000000, 1000, 1400},
        {15000000, 1000, 2600},
        {15000000, std::numeric_limits<std::int32_t>::max() - 100, std::numeric_limits<std::int32_t>::max()},
    };
    // The multiplier 4 is the clan's one convoy plus 3, and the division drops the remainder
    // before the hundreds are applied. Value 500 gives 2000 / 3000 = 0 and pays nothing; 1500
    // gives 2, so 200; 3000 gives 4, so 400; 12000 gives 16, so 1600. The last row has room for
    // only 100 more, so the purse stops at the largest 32-bit value.
    RuleWorld world;
    for (const Case& c : cases) {
        world.run([&c](ServerData& server, World& w) {
            Trader& player = RuleWorld::trader(w, Role::Player);
            Trader& clan = RuleWorld::trader(w, Role::Pirate);
            player.playerData->setValueA(c.wealth);
            // Adds the difference, which sets the purse to the row's amount whatever the row
            // before left in it.
            player.addMoney(c.money - player.money(), 0);
            const std::int64_t value = Shared::DbAccess::playerRank(server.rules(), &player);
            Rules::onPirateConvoyBeaten(server.context(), &player, *clan.convoys.at(0));
            EXPECT_EQ(player.money(), c.after) << "rank value " << value;
        });
        ASSERT_TRUE(world.clientAgrees()) << c.wealth;
        // Collects what the client was told so far; the last entry belongs to the round just run.
        // Even the row whose bounty is 0 expects the message.
        const std::vector<std::string> told = world.harness().client().fieldsOf(Shared::Sv2ClActionType::MessageUserMessage);
        ASSERT_FALSE(told.empty());
        EXPECT_NE(told.back().find("u8 15"), std::string::npos) << told.back();
    }
    // Another winner is paid nothing.
    world.run([](ServerData& server, World& w) {
        // Neither a merchant nor a null winner is paid. The null call also shows that a convoy may
        // be beaten without a known winner.
        Trader& merchant = RuleWorld::trader(w, Role::Merchant);
        const std::int32_t money = merchant.money();
        Rules::onPirateConvoyBeaten(server.context(), &merchant, *RuleWorld::trader(w, Role::Pirate).convoys.at(0));
        Rules::onPirateConvoyBeaten(server.context(), nullptr, *RuleWorld::trader(w, Role::Pirate).convoys.at(0));
        EXPECT_EQ(merchant.money(), money);
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(PirateClansTest, TheBountyGrowsWithTheClansConvoys)
{
    // Gives the pirate two more convoys beside the one it has in the plain rule world, which makes
    // three.
    RuleWorld world([](TestSupport::TestWorld& plan) {
        plan.convoy({.owner = 2, .cell = {40, 30}, .cargo = true, .ships = 1})
            .convoy({.owner = 2, .cell = {41, 30}, .cargo = true, .ships = 1});
    });
    world.run([](ServerData& server, World& w) {
        Trader& player = RuleWorld::trader(w, Role::Player);
        player.playerData->setValueA(1000000); // rank value 3000
        const std::int32_t money = player.money();
        Rules::onPirateConvoyBeaten(server.context(), &player, *RuleWorld::trader(w, Role::Pirate).convoys.at(0));
        // With three convoys the multiplier is 3 + 3 = 6: 3000 x 6 / 3000 = 6, so 600, where a
        // single convoy would bring 400.
        EXPECT_EQ(player.money(), money + 600) << "three convoys and three, per 3000";
    });
    EXPECT_TRUE(world.clientAgrees());
}

// Goes through removeSunkShips, the step after a battle, instead of calling the bounty rule
// directly. It also shows the difference between the kinds: a clan stays in the world without
// convoys, while a roaming pirate is removed together with its last one.
TEST(PirateClansTest, TheSeaBattlesWindUpPaysForABeatenClanAndRemovesABeatenRoamer)
{
    RuleWorld world;
    world.run([](ServerData& server, World& w) {
        Trader& player = RuleWorld::trader(w, Role::Player);
        player.playerData->setValueA(15000000);
        const std::int32_t money = player.money();
        Convoy& pirates = *RuleWorld::trader(w, Role::Pirate).convoys.at(0);
        Convoy& winner = *player.convoys.at(1);
        Rules::removeSunkShips(pirates, 0, server, &winner); // its one ship has no hull left
        // One convoy and rank value 12000 give 12000 x 4 / 3000 = 16 hundreds. An exact sum also
        // rules out that the bounty is paid twice.
        EXPECT_EQ(player.money(), money + 1600);
    });
    ASSERT_TRUE(world.clientAgrees());
    // Reads the client's world, not the server's, to see that the removal of the convoy arrived
    // there too.
    EXPECT_TRUE(RuleWorld::trader(*world.harness().client().world(), Role::Pirate).convoys.empty());

    // The count is taken after the roamer was made, so it includes it, and is handed out of the
    // lambda for the comparison at the end.
    const std::size_t roamers = world.look([](ServerData& server, World& w) {
        Trader* roamer = Rules::createRoamingPirate(server, &RuleWorld::town(w, 0), &RuleWorld::town(w, 1), 0);
        EXPECT_NE(roamer, nullptr);
        return w.pirates().traders[kRoamingList].size();
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([](ServerData& server, World& w) {
        Trader& roamer = *w.pirates().traders[kRoamingList].back();
        Convoy& convoy = *roamer.convoys.at(0);
        // All ships must be without hull: the roamer disappears only with its whole convoy, and a
        // single ship afloat would keep that convoy in being.
        for (const auto& ship : convoy.ships()) {
            ship->setHitPoints(0);
        }
        Rules::removeSunkShips(convoy, 0, server, RuleWorld::trader(w, Role::Player).convoys.at(1).get());
    });
    EXPECT_TRUE(world.clientAgrees());
    world.run([roamers](ServerData&, World& w) {
        EXPECT_EQ(w.pirates().traders[kRoamingList].size(), roamers - 1) << "the roamer is gone with its convoy";
    });
}

// A raider of this kind is removed when its convoy is beaten, and its hideout goes along unless
// another one still lives there. The two rounds differ only in the second resident.
TEST(PirateClansTest, AnotherRaiderBeatenTakesItsHideoutAlongUnlessItIsShared)
{
    constexpr std::uint8_t kRaiderKind = 3;
    for (const bool shared : {false, true}) {
        RuleWorld world;
        world.run([shared](ServerData& server, World& w) {
            Hideout* hideout = Rules::createHideout(server, w, 2);
            ASSERT_NE(hideout, nullptr);
            std::vector<Trader*> raiders;
            // Both raiders are given the same hideout; the second one gets no ships, as its
            // presence alone has to save the place.
            for (int n = 0; n < (shared ? 2 : 1); ++n) {
                auto* create = new Shared::DbActionPirateCreate(kRaiderKind, 0, hideout, {}, false);
                const Core::RefPtr<Shared::DbActionPirateCreate> hold(create);
                server.sendQueue().push(create);
                raiders.push_back(create->trader());
            }
            // Takes the ships for the first raider, so that it is the one removed and the second
            // one, if there is one, is left over.
            Convoy* convoy = Rules::createPirateShips(server, *raiders[0], *hideout, 1);
            ASSERT_NE(convoy, nullptr);
            Rules::onPirateConvoyBeaten(server.context(), &RuleWorld::trader(w, Role::Player), *convoy);
        });
        EXPECT_TRUE(world.clientAgrees()) << shared;
        world.run([shared](ServerData&, World& w) {
            // In the shared round one raider and the hideout remain; in the other both lists are
            // empty.
            EXPECT_EQ(w.pirates().traders[1].size(), shared ? 1u : 0u);
            EXPECT_EQ(w.pirates().hideouts.size(), shared ? 1u : 0u) << shared;
        });
    }
}

// ---- Roaming pirates, their ships, crews and captains ----

TEST(PirateClansTest, PirateShipTypesByDrawResearchAndRiver)
{
    // The draw is passed in directly, so the choice of type can be checked without seeding a
    // generator.
    struct Case {
        std::uint32_t draw;
        bool research;
        bool river;
        std::uint8_t type;
    };
    // Without research, a draw of 2 or more gives type 2, so 3 and 7 come out alike. With
    // research, draw 3 opens type 3 while draw 2 still gives 2. A river holds the type at 1 at
    // most, and the last row shows that this limit also beats research.
    const Case cases[] = {
        {0, false, false, 0}, {1, false, false, 1}, {2, false, false, 2}, {3, false, false, 2},
        {7, false, false, 2}, {3, true, false, 3},  {2, true, false, 2},  {0, false, true, 0},
        {1, false, true, 1},  {2, false, true, 1},  {3, true, true, 1},
    };
    // A bare world is enough here, because the rule is given nothing but the world, the draw and
    // the river flag.
    const auto world = Core::makeRef<World>();
    for (const Case& c : cases) {
        if (c.research) {
            world->raiseStateFlag(0x40);
        }
        EXPECT_EQ(Rules::pirateShipType(*world, c.draw, c.river), c.type)
            << "draw " << c.draw << " research " << c.research << " river " << c.river;
        if (c.research) {
            // Takes the research flag back, as the rows share one world and a row without research
            // must not inherit it.
            world->research().valueC = 0;
        }
    }
}

TEST(PirateClansTest, ARoamingPirateSailsWithThreeNewShipsAgainstItsTarget)
{
    RuleWorld world;
    world.run([](ServerData& server, World& w) {
        Database::Town& home = RuleWorld::town(w, 0);
        Database::Town& target = RuleWorld::town(w, 1);
        // The fourth argument is a value that the new pirate carries; an odd number such as 1234
        // is easy to recognise again in its money.
        Trader* roamer = Rules::createRoamingPirate(server, &home, &target, 1234);
        ASSERT_NE(roamer, nullptr);
        EXPECT_EQ(roamer->kind, kRoamingKind);
        EXPECT_EQ(w.pirates().traders[kRoamingList].back().get(), roamer);
        EXPECT_EQ(roamer->money(), 1234) << "the value is its points word as it is";
        EXPECT_EQ(roamer->nameBytes.region, home.region);
        // The home town itself serves as the pirate's hideout, so no separate hideout is made for
        // it.
        EXPECT_EQ(roamer->hideout.get(), &home);
        ASSERT_EQ(roamer->convoys.size(), 1u);
        const Convoy& convoy = *roamer->convoys[0];
        EXPECT_EQ(convoy.ships().size(), 3u);
        EXPECT_EQ(convoy.state(), 6u) << "a raider";
        EXPECT_NE(convoy.captain(), nullptr);
        for (const auto& ship : convoy.ships()) {
            EXPECT_TRUE(ship->flag()) << "armed";
            EXPECT_LE(ship->type(), 3);
        }
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([](ServerData&, World& w) {
        Database::Town& home = RuleWorld::town(w, 0);
        const Convoy& convoy = *w.pirates().traders[kRoamingList].back()->convoys.at(0);
        EXPECT_EQ(convoy.location(), nullptr) << "it has left the town";
        // The cell aimed at is that of the home town, not of the other town passed to the rule.
        EXPECT_EQ(convoy.targetCell(), home.mapNode.cell());
        const auto& events = home.dataPart->events;
        // The town's events are of mixed kinds, so the cast gives null for those that are no raid.
        // Comparing the convoy as well keeps a raid of some other pirate from counting.
        const bool raiding = std::any_of(events.begin(), events.end(), [&](const auto& event) {
            const auto* raid = dynamic_cast<const Database::EventHideoutRaid*>(event.get());
            return raid != nullptr && raid->convoy.get() == &convoy;
        });
        EXPECT_TRUE(raiding) << "its raid runs from the town";
    });
}

TEST(PirateClansTest, ARiverTownsPiratesGetRiverShips)
{
    RuleWorld world([](TestSupport::TestWorld& plan) {
        // The flag is set in the plan, before the world is built from it, so the town is a river
        // town from the start.
        plan.townAt(0).addFlags(Database::Town::kRiverTown);
    });
    world.run([](ServerData& server, World& w) {
        Database::Town& home = RuleWorld::town(w, 0);
        // Ship types are drawn, so one pirate could get small types by luck. Four pirates with
        // their convoys make it much harder for a missing river limit to go unnoticed. They also
        // show that null is accepted as the target.
        for (int n = 0; n < 4; ++n) {
            Trader* roamer = Rules::createRoamingPirate(server, &home, nullptr, 0);
            ASSERT_NE(roamer, nullptr);
            for (const auto& ship : roamer->convoys.at(0)->ships()) {
                EXPECT_LE(ship->type(), 1) << "types 0 and 1 only";
            }
        }
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(PirateClansTest, APirateCaptainsSkillsFollowThePlayersRank)
{
    // Indexed by rank: nothing up to rank 3, then rank minus 3, held at 5 from rank 8 on. Rank 6
    // gives 3, and rank 11 still gives 5.
    const std::uint8_t byRank[] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 5, 5, 5};
    RuleWorld world;
    world.run([&byRank](ServerData& server, World& w) {
        Database::Town& town = RuleWorld::town(w, 0);
        for (std::uint32_t rank = 0; rank < std::size(byRank); ++rank) {
            // The rank is an argument here and is not read from the player, so the loop can go
            // beyond the ranks used elsewhere without changing the world's trader.
            Database::Captain* captain = Rules::createPirateCaptain(town, server, rank);
            ASSERT_NE(captain, nullptr);
            EXPECT_EQ(captain->getSkill(0), byRank[rank]) << "rank " << rank;
            EXPECT_EQ(captain->getSkill(1), byRank[rank]) << "rank " << rank;
            // Only the first two skills follow the rank; the other two have to stay at zero even
            // at the highest one.
            EXPECT_EQ(captain->getSkill(2), 0.0f);
            EXPECT_EQ(captain->getSkill(3), 0.0f);
            EXPECT_EQ(captain->town(), &town) << "he waits in the town";
        }
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(PirateClansTest, NewPirateShipsAreUpgradedAndManned)
{
    // The pairs of draws lie on both sides of each chance: a draw below it gives level 2, and a
    // draw equal to it already gives level 1.
    struct Case {
        std::uint8_t rank;
        std::uint32_t draw; // of 100
        std::uint8_t level;
    };
    // Second-level chances by rank: 30, 40, 50, 60, 70, 80, then 100.
    const Case cases[] = {
        {0, 29, 2}, {0, 30, 1}, {1, 39, 2}, {1, 40, 1}, {2, 49, 2}, {2, 50, 1}, {3, 59, 2}, {3, 60, 1},
        {4, 69, 2}, {4, 70, 1}, {5, 79, 2}, {5, 80, 1}, {6, 99, 2}, {9, 99, 2}, {12, 99, 2},
    };
    RuleWorld world;
    for (const Case& c : cases) {
        // The ship's address is carried out of the lambda, because its level is checked in a later
        // run.
        Ship* laidUp = world.look([&c](ServerData& server, World& w) -> Ship* {
            RuleWorld::trader(w, Role::Player).setRank(c.rank);
            Trader& pirate = RuleWorld::trader(w, Role::Pirate);
            Database::Town& place = RuleWorld::town(w, 2);
            Ship* ship = PirateTest::layUpShip(server, pirate, place, 1);
            // An ASSERT contains a bare return and cannot be used in a lambda that returns a
            // value. The expectation therefore reports the failure, and the test for null below it
            // leaves the lambda.
            EXPECT_NE(ship, nullptr);
            if (ship == nullptr) {
                return nullptr;
            }
            std::uint32_t seed = 1;
            // Tries seeds until the first number of a fresh generator gives exactly the wanted
            // draw. About one seed in a hundred fits, so the search is short.
            while (Core::MT19937(seed).nextUInt32() % 100 != c.draw) {
                ++seed;
            }
            // Has to stand directly before the crewing: the upgrade takes the first number after
            // seeding, and any draw in between would use up the prepared one.
            server.random().seed(seed);
            Ship* const ships[] = {ship};
            const std::uint8_t types[] = {1};
            Convoy* convoy = Rules::crewPirateConvoy(server, pirate, place, ships, types);
            EXPECT_NE(convoy, nullptr);
            if (convoy == nullptr) {
                return nullptr;
            }
            const Shared::ShipTypeData& type = *server.rules().shipType(1);
            // Evaluated from left to right in whole numbers: guns of the expected level, times men
            // at a gun, times rank + 1, then divided by 10, cut to 16 bits and scaled by 1000.
            // With 20 guns, 2 men and rank 4 that is 200 / 10 = 20 men, held as 20000. Rank 9
            // gives the full number, and rank 12 goes beyond it.
            const std::uint32_t crew = type.gunCount(c.level) * server.rules().crewmenAtGun() *
                                       (std::uint32_t{c.rank} + 1) / 10 % 65536 * 1000;
            EXPECT_EQ(ship->valueR(), crew) << "rank " << +c.rank;
            EXPECT_TRUE(ship->flag());
            EXPECT_EQ(convoy->location(), &place);
            EXPECT_EQ(convoy->state(), 6u);
            return ship;
        });
        ASSERT_TRUE(world.clientAgrees()) << +c.rank << " " << c.draw;
        ASSERT_NE(laidUp, nullptr);
        world.run([&c, laidUp](ServerData&, World&) {
            EXPECT_EQ(laidUp->byteT(), c.level) << "rank " << +c.rank << " draw " << c.draw;
        });
    }
}

// ---- Loot and raids ----

TEST(PirateClansTest, ALootIsBankedUpToTheWorldsRoomAndCountsWhole)
{
    // The room is written out instead of computed, so the test does not repeat the rule's own
    // arithmetic.
    struct Case {
        std::uint32_t pooled; // in the world's pool before, of good 0
        std::uint32_t room;   // left for the loot
    };
    // Citizens 1000 + 2400 + 600: room for 1333 goods in all. The loot is 32, 42, 44 and 47 of
    // goods 2, 12, 14 and 17.
    const Case cases[] = {{0, 1333}, {1283, 50}, {1333, 0}, {2000, 0}};
    // The room is a third of the 4000 citizens, rounded down to 1333, less what is pooled. With
    // 1283 pooled, 50 are left: good 2 takes its 32, good 12 takes 18 of 42, and the other two get
    // nothing. The row with 2000 pooled starts above the limit, where the room must count as 0 and
    // not wrap around.
    for (const Case& c : cases) {
        RuleWorld world;
        world.run([&c](ServerData&, World& w) {
            Database::GoodsContainer& pool = w.pirates().stock;
            // Good 0 is not part of the loot, so it fills the pool without disturbing the amounts
            // compared below.
            pool.setGoods(0, c.pooled, 0.0f);
            Trader& clan = RuleWorld::trader(w, Role::Pirate);
            Convoy& convoy = *clan.convoys.at(0);
            const std::uint16_t points = clan.earnedPoints();
            Rules::bankPirateLoot(convoy);
            EXPECT_EQ(convoy.cargo()->total(), 0u);
            // The points rise by all 165 goods even where the pool keeps few or none, and the hold
            // is emptied in either case.
            EXPECT_EQ(clan.earnedPoints(), points + 32 + 42 + 44 + 47) << "the whole loot counts";
            std::uint32_t room = c.room;
            for (const std::uint32_t good : {2u, 12u, 14u, 17u}) {
                const std::uint32_t loot = 30 + good;
                const std::uint32_t kept = std::min(loot, room);
                // The goods are served in ascending order, so the earlier ones use up the room and
                // the later ones may be left with nothing.
                room -= kept;
                EXPECT_EQ(pool.amount(good), kept) << "good " << good << " pooled " << c.pooled;
            }
        });
        EXPECT_TRUE(world.clientAgrees()) << c.pooled;
    }
    // A fresh world with an untouched pool, so that its total of 0 shows the merchant's call
    // banked nothing.
    RuleWorld world;
    world.run([](ServerData&, World& w) {
        Convoy& convoy = *RuleWorld::trader(w, Role::Merchant).convoys.at(0);
        const std::uint32_t cargo = convoy.cargo()->total();
        Rules::bankPirateLoot(convoy);
        EXPECT_EQ(convoy.cargo()->total(), cargo) << "a merchant's cargo stays";
        EXPECT_EQ(w.pirates().stock.total(), 0u);
    });
}

// Built from single objects without a world, so the order of the events in the hideout is fully
// under the test's control.
TEST(PirateClansTest, EndingAPiratesRaidEndsTheRaidOfItsConvoyAtItsHideout)
{
    const auto hideout = Core::makeRef<Hideout>();
    // The temporary reference to the data ends with this statement, while the events are added
    // through the hideout later, so the hideout has to hold the data from here on.
    hideout->attachData(nullptr, 0, Core::makeRef<Database::HideoutData>().get());
    const auto pirate = Core::makeRef<Trader>();
    pirate->initializePirate(hideout.get(), kClanKind, {}, nullptr);
    const auto other = Core::makeRef<Trader>();
    const auto convoy = Core::makeRef<Convoy>();
    const auto otherConvoy = Core::makeRef<Convoy>();
    convoy->initialize(pirate.get(), nullptr, 0);
    otherConvoy->initialize(other.get(), nullptr, 0);
    std::vector<Core::RefPtr<Database::EventHideoutRaid>> raids;
    // The order is the point of the test: a foreign raid comes first and must be passed over, then
    // two raids of the pirate's own convoy, of which only the earlier one is to end.
    for (Convoy* raider : {otherConvoy.get(), convoy.get(), convoy.get()}) {
        raids.push_back(Core::makeRef<Database::EventHideoutRaid>());
        raids.back()->convoy = raider;
        // All raids start from the same state, so a 6 afterwards can only come from the call
        // below.
        raids.back()->raidState = 2;
        hideout->dataPart->events.emplace_back(raids.back().get());
    }
    Rules::endPirateRaid(*pirate);
    EXPECT_EQ(raids[0]->raidState, 2u) << "another pirate's raid";
    EXPECT_EQ(raids[1]->raidState, 6u);
    EXPECT_EQ(raids[2]->raidState, 2u) << "the first of its raids";
    // The objects refer to one another and belong to no world that would take them apart. The
    // links are therefore undone by hand before the references run out: raids from convoys,
    // convoys from owners, then the pirate's and the hideout's own contents.
    for (const auto& raid : raids) {
        raid->convoy.reset();
    }
    convoy->initialize(nullptr, nullptr, 0);
    otherConvoy->initialize(nullptr, nullptr, 0);
    pirate->destroyContents();
    hideout->detachAll();
}

} // namespace
