// The elections: a town's mayor from its four estates and the traders with an office there, with
// the player's video and the chronicle's line, and the league's elder with the date of the next
// election; both through their events too.
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "database/Events/EventTownElection.h"
#include "database/Events/EventWorldElection.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/RowTable.h"
#include "database/Towns/MayorBalance.h"
#include "database/Traders/ReputationEntry.h"
#include "server/Engine/Simulation.h"
#include "server/Players/MessageActions.h"
#include "server/Politics/Elections.h"
#include "server/World/EventRules.h"
#include "shared/DbAction/Game/DbActionGameEldermann.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

using Server::runStoredEvent;
using TestSupport::RuleWorld;
using Role = RuleWorld::Role;

// A point inside a day, not its start, so an expected time built from kNow differs from one built
// from kDay.
constexpr std::uint32_t kNow = 100000;
// The start of the current day, at 256 time units to a day: 100000 & ~0xFF is 99840, which is 390
// * 256. Chronicle lines are expected with this value, while the elder's next date counts from
// kNow itself.
constexpr std::uint32_t kDay = kNow & ~0xFFu;
constexpr std::uint8_t kChroniclePlayerMayor = 4;
constexpr std::uint8_t kChronicleElder = 9;
// Expected when an estate's notable or a computer merchant becomes mayor; a player gets
// kChroniclePlayerMayor.
constexpr std::uint8_t kChronicleOtherMayor = 27;
// Given to the players as their rank. A player mayor's chronicle line is expected to carry it in
// the field where an estate's notable has the packed name bytes.
constexpr std::uint8_t kCandidateRank = 7;

class ElectionsTest : public ServerTest::ServerFixture {
protected:
    ElectionsTest() { Database::registerDatabaseTypes(m_singletons.library()); }
    // This body runs before m_singletons is destroyed, and the base class with m_server goes last.
    // The world is therefore dropped while the registered database types still exist, after the
    // queues and the id table filled from it are emptied.
    ~ElectionsTest() override
    {
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    // Builds the planned world, makes it the simulation's current one and discards what its
    // creation queued. The creator holds plan by reference, so plan must still be alive whenever
    // createWorld runs.
    Database::World& start(TestSupport::TestWorld& plan)
    {
        plan.time(kNow);
        Database::RowTable sites;
        sites.rows.resize(8);
        plan.world().initializeSettings(sites, {}, 0, 0, 0, false);
        m_server.simulation().setWorldCreator(
            [&plan](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return plan.build(); });
        m_server.simulation().createWorld(kNow, {});
        // Without these two clears, a later flush() could return actions from the world's creation
        // and holds() could match them.
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        return *m_server.simulation().world();
    }
    Database::World& world() { return *m_server.simulation().world(); }
    Database::Town& town(std::size_t i) { return *world().towns().at(i); }
    Database::Trader& trader(std::size_t i) { return *world().traders().at(i); }
    // Draws from a copy, so the server's generator does not advance. The prediction holds only if
    // it is taken directly before the call under test and that call's first draw is the one
    // compared.
    std::uint32_t nextDraw()
    {
        Core::MT19937 copy = m_server.random();
        return copy.nextUInt32();
    }

    // The town's election, with the notables' name bytes 10 + k and 20 + k.
    static Database::EventTownElection& addElection(Database::Town& place)
    {
        auto election = Core::makeRef<Database::EventTownElection>();
        for (std::uint8_t k = 0; k < Database::EventTownElection::kCandidateCount; ++k) {
            election->candidates[k] = {static_cast<std::uint8_t>(10 + k), static_cast<std::uint8_t>(20 + k), 0};
        }
        election->mayorId = 0;
        // The caller gets a plain reference, and the local handle ends with this function. From
        // then on the town's event list must keep the record alive.
        place.dataPart->events.emplace_back(election.get());
        return *election;
    }

    // Whether the stream holds an action of the type with these 32-bit fields, in order.
    static bool holds(const std::vector<std::uint8_t>& stream, Shared::Sv2ClActionType type,
                      std::initializer_list<std::uint32_t> words)
    {
        // The expected bytes are the type in one byte, then each word with its lowest byte first:
        // 262 (0x106) becomes 06 01 00 00.
        std::vector<std::uint8_t> action{static_cast<std::uint8_t>(type)};
        for (const std::uint32_t word : words) {
            for (int shift = 0; shift < 32; shift += 8) {
                action.push_back(static_cast<std::uint8_t>(word >> shift));
            }
        }
        // A plain byte search, so fewer words than the action has match any action that begins
        // with them. The tests use that to rule out a video for a player whatever its remaining
        // fields are.
        return std::search(stream.begin(), stream.end(), action.begin(), action.end()) != stream.end();
    }
    std::uint32_t idOf(Database::Data& record) { return m_server.translation().getId(record); }

    // Returns a copy of the newest line. Comparing the empty optional with an entry gives unequal,
    // so a missing line fails an expectation and nothing is read from an empty list.
    std::optional<Database::ChronicleEntry> lastChronicle()
    {
        const auto& entries = world().chronicle().entries;
        if (entries.empty()) {
            return std::nullopt;
        }
        return entries.back();
    }

    TestSupport::FreshSingletons m_singletons;
};

constexpr auto kVideo = Shared::Sv2ClActionType::MessageVideo;
constexpr auto kElder = Shared::Sv2ClActionType::GameEldermann;
constexpr std::uint32_t kElectionVideo = 5;

// ---- The mayor ----

TEST_F(ElectionsTest, TheStrongestSideBecomesMayorAndALaterCandidateNeedsAStrictlyHigherScore)
{
    struct Case {
        const char* what;
        std::array<float, 4> estates;
        std::array<float, 2> traders; // the standings of the first and the second office's owner
        int winner;                   // an estate 0..3, or the office 4 + i
        // The number of the winning estate, or 255 when a trader wins and no estate can be named.
        std::uint8_t mayorId;
    };
    // Ties go two ways. Estates at 0.4 and 0.4 leave the first in place, and a trader at 0.5 does
    // not displace an estate at 0.5. Between two offices at 0.5 the later one wins, giving 4 + 1 =
    // 5.
    const Case cases[] = {
        {"nothing positive: estate 0", {0.0f, -1.0f, -0.5f, 0.0f}, {-0.3f, 0.0f}, 0, 0},
        {"equal estates: the first", {0.1f, 0.4f, 0.4f, 0.2f}, {0.0f, 0.0f}, 1, 1},
        {"an estate above the traders", {0.9f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f}, 0, 0},
        {"equal traders: the later office", {0.1f, 0.4f, 0.0f, 0.0f}, {0.5f, 0.5f}, 5, 255},
        {"the earlier office strictly higher", {0.1f, 0.4f, 0.0f, 0.0f}, {0.6f, 0.5f}, 4, 255},
        {"a trader equal to the best estate", {0.1f, 0.5f, 0.0f, 0.0f}, {0.5f, 0.0f}, 1, 1},
    };
    TestSupport::TestWorld plan;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The town starts with a balance, so finding none after the election shows that the
        // election removed it.
        plan.town({.market = true, .mayorBalance = true});
        // Case i owns town i and traders 2i and 2i + 1, so case 3 uses town 3 with traders 6 and
        // 7. The merchants must live in that town, because a merchant from elsewhere does not
        // stand.
        plan.trader({.kind = Database::Trader::kComputerMerchant, .home = i})
            .trader({.kind = Database::Trader::kComputerMerchant, .home = i})
            .office(2 * i, i)
            .office(2 * i + 1, i);
    }
    start(plan);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Database::Town& place = town(i);
        const Database::EventTownElection& election = addElection(place);
        for (std::size_t estate = 0; estate < c.estates.size(); ++estate) {
            place.setReal(estate, c.estates[estate]);
        }
        for (std::size_t t = 0; t < 2; ++t) {
            trader(2 * i + t).setReputationFactor(&place, c.traders[t]);
        }
        Server::DbAccess::holdMayorElection(m_server, place);
        // Empties the send queue so that output does not pile up from one case to the next.
        flush();

        // Winner 5 in case 3 is trader 2 * 3 + 1 = 7. For an estate the pointer stays null, since
        // a notable is no trader and the town then has no resident trader.
        Database::Trader* mayor = c.winner >= 4 ? &trader(2 * i + static_cast<std::size_t>(c.winner - 4)) : nullptr;
        EXPECT_EQ(place.getResidentTrader(), mayor) << c.what;
        EXPECT_EQ(election.mayorId, c.mayorId) << c.what;
        EXPECT_FALSE(place.mayorBalance) << c.what << ": no player, no balance";
        const std::optional<Database::ChronicleEntry> line = lastChronicle();
        ASSERT_TRUE(line) << c.what;
        if (mayor != nullptr) {
            EXPECT_EQ(*line, (Database::ChronicleEntry{kDay, mayor->id(), 0, place.index, kChronicleOtherMayor}))
                << c.what;
        } else {
            // The estate's notable by the name bytes: the first above the second.
            const auto names = static_cast<std::uint16_t>((10 + c.winner) << 8 | (20 + c.winner));
            // The trader id is 0 and the name bytes identify the mayor: estate 1 has 11 and 21,
            // packed as 11 * 256 + 21 = 2837.
            EXPECT_EQ(*line, (Database::ChronicleEntry{kDay, 0, names, place.index, kChronicleOtherMayor})) << c.what;
        }
    }
    // The cases share one world and one chronicle, so the total shows that no election wrote a
    // second line.
    EXPECT_EQ(world().chronicle().entries.size(), std::size(cases)) << "one line a town";
}

TEST_F(ElectionsTest, AnEstateWithoutAnElectionRecordIsNamedByTheTownsMadeUpNotable)
{
    TestSupport::TestWorld plan;
    plan.town({.index = 3, .region = 2, .market = true});
    start(plan);
    // Estate 2 wins with 0.7. No election record is added to this town, so the name has to come
    // from the town's index: (3 - 4) & 7 is 7, because -1 has all its low bits set.
    town(0).setReals({0.0f, 0.0f, 0.7f, 0.0f, 0.0f});
    Server::DbAccess::holdMayorElection(m_server, town(0));
    // Notable 2 of town 3: first-name byte (2 + 3) & 7, family-name byte (3 - 4) & 7.
    EXPECT_EQ(lastChronicle(), (Database::ChronicleEntry{kDay, 0, 5 << 8 | 7, 3, kChronicleOtherMayor}));
}

TEST_F(ElectionsTest, APlayerMayorIsShownTheVideoMarkedTheFirstTimeAndEveryOfficeHolderLosesTheCandidacy)
{
    TestSupport::TestWorld plan;
    // Town 0 has index 6, so a field holding the index cannot be mistaken for the list position.
    // The loser and the merchant live in town 1 and have only an office here.
    plan.town({.index = 6, .market = true})
        .town({.market = true})
        .trader({.home = 0, .player = true, .rank = kCandidateRank})
        .trader({.home = 1, .player = true, .rank = kCandidateRank})
        .trader({.kind = Database::Trader::kComputerMerchant, .home = 1})
        .office(0, 0)
        .office(1, 0)
        .office(2, 0);
    start(plan);
    Database::Trader& winner = trader(0);
    Database::Trader& loser = trader(1);
    for (Database::Trader* player : {&winner, &loser}) {
        // Both players are candidates in both towns, so the check below can tell removing one town
        // from clearing the whole list.
        player->playerData->addTown(&town(0));
        player->playerData->addTown(&town(1));
    }
    addElection(town(0));
    winner.setReputationFactor(&town(0), 0.8f);
    loser.setReputationFactor(&town(0), 0.6f);
    // The merchant's 0.95 would beat both players if it counted.
    trader(2).setReputationFactor(&town(0), 0.95f); // a merchant away from home does not stand
    const std::uint32_t winnerId = idOf(winner);

    // Taken after the ids and standings are set, directly before the election that uses the draw.
    const std::uint32_t draw = nextDraw();
    Server::DbAccess::holdMayorElection(m_server, town(0));
    std::vector<std::uint8_t> stream = flush();
    EXPECT_EQ(town(0).getResidentTrader(), &winner);
    ASSERT_TRUE(town(0).mayorBalance) << "a player mayor keeps the accounts";
    // The two low bits of the draw give a rate from 4 to 7; a draw ending in binary 10 gives 6.
    EXPECT_EQ(town(0).mayorBalance->rate(), 4 + (draw & 3));
    for (Database::Trader* player : {&winner, &loser}) {
        const auto& listed = player->playerData->candidacies();
        EXPECT_EQ(listed.size(), 1u);
        // Winner and loser alike lose the candidacy for town 0.
        EXPECT_EQ(listed.at(0).get(), &town(1)) << "the other town stays listed";
    }
    EXPECT_EQ(lastChronicle(), (Database::ChronicleEntry{kDay, winner.id(), kCandidateRank, 6, kChroniclePlayerMayor}));
    // The last word is the town's index, with 256 added the first time: 6 + 256 = 262.
    EXPECT_TRUE(holds(stream, kVideo, {winnerId, kElectionVideo, 6 + 256})) << "the first time";
    // The third word is left out on purpose, so a video for the loser would be found with or
    // without the mark.
    EXPECT_FALSE(holds(stream, kVideo, {idOf(loser), kElectionVideo}));

    // A year on, at home: the player stands again and is told without the mark.
    Server::DbAccess::holdMayorElection(m_server, town(0));
    EXPECT_EQ(town(0).getResidentTrader(), &winner);
    stream = flush();
    // The search cannot confuse the two forms: 6 is sent as 06 00 00 00 and 262 as 06 01 00 00.
    EXPECT_TRUE(holds(stream, kVideo, {winnerId, kElectionVideo, 6}));
    EXPECT_FALSE(holds(stream, kVideo, {winnerId, kElectionVideo, 6 + 256}));
}

TEST_F(ElectionsTest, AnEstateAfterAPlayerMayorTakesTheBalanceAway)
{
    TestSupport::TestWorld plan;
    // The player lives in the town and is never added as a candidate through addTown; living there
    // is enough to stand.
    plan.town({.market = true}).trader({.home = 0, .player = true, .rank = kCandidateRank}).office(0, 0);
    start(plan);
    const Database::EventTownElection& election = addElection(town(0));
    trader(0).setReputationFactor(&town(0), 0.4f);
    Server::DbAccess::holdMayorElection(m_server, town(0));
    flush();
    ASSERT_TRUE(town(0).mayorBalance);

    // Estate 3 now has 0.6 against the player's 0.4. The same election record serves both rounds,
    // so its mayorId must be overwritten with 3.
    town(0).setReal(3, 0.6f);
    Server::DbAccess::holdMayorElection(m_server, town(0));
    // Only the player's id follows the type, so any video for this player would count. The first
    // election's output was flushed above and cannot match.
    EXPECT_FALSE(holds(flush(), kVideo, {idOf(trader(0))})) << "a player who lost sees no video";
    EXPECT_EQ(town(0).getResidentTrader(), nullptr);
    EXPECT_EQ(election.mayorId, 3u);
    EXPECT_FALSE(town(0).mayorBalance);
}

// ---- The elder ----

TEST_F(ElectionsTest, TheElderIsTheStandingCandidateOfHighestStandingTheLaterOnATie)
{
    // Hides the fixture's use of the name inside this test, which is why the database type is
    // written out in full. A row with candidate set must also have player set, because the flag is
    // written through playerData.
    struct Trader {
        std::uint32_t kind;
        bool player;
        bool candidate;
        float standing;
    };
    struct Case {
        const char* what;
        std::vector<Trader> traders;
        std::optional<std::size_t> elder;
    };
    constexpr std::uint32_t kTown = Database::Trader::kTownTrader;
    constexpr std::uint32_t kMerchant = Database::Trader::kComputerMerchant;
    constexpr std::uint32_t kPlayer = Database::Trader::kHumanPlayer;
    // Unlike an estate for mayor, a later candidate wins on an equal standing: 0.6, 0.6, 0.2
    // elects index 1. Player data decides who must have declared a candidacy, not the kind, so the
    // merchant at 0.9 loses to the one at 0.1.
    const Case cases[] = {
        {"the highest", {{kMerchant, false, false, 0.5f}, {kPlayer, true, true, 0.7f}}, 1},
        {"a tie: the later in the list",
         {{kMerchant, false, false, 0.6f}, {kPlayer, true, true, 0.6f}, {kMerchant, false, false, 0.2f}}, 1},
        {"a player not standing and a town trader are passed over",
         {{kMerchant, false, false, 0.3f}, {kPlayer, true, false, 0.9f}, {kTown, false, false, 0.95f}}, 0},
        {"a merchant with player data must stand too",
         {{kMerchant, true, false, 0.9f}, {kMerchant, false, false, 0.1f}}, 1},
        {"no standing above 0", {{kMerchant, false, false, 0.0f}, {kPlayer, true, true, 0.0f}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new world for each case, so neither an elder in office nor a chronicle line carries
        // over.
        TestSupport::TestWorld plan;
        plan.town({.market = true});
        for (const Trader& t : c.traders) {
            plan.trader({.kind = t.kind, .home = 0, .player = t.player, .rank = 4});
        }
        start(plan);
        for (std::size_t i = 0; i < c.traders.size(); ++i) {
            idOf(trader(i));
            trader(i).changeStanding(c.traders[i].standing);
            if (c.traders[i].candidate) {
                trader(i).playerData->setElderManCandidate(1);
            }
        }
        const std::uint32_t next = Server::DbAccess::holdElderElection(m_server, world());
        Database::Trader* elder = c.elder ? &trader(*c.elder) : nullptr;
        // The action names the world, the elder or 0 for nobody, and the same next date that the
        // call returned.
        EXPECT_TRUE(holds(flush(), kElder, {idOf(world()), elder != nullptr ? idOf(*elder) : 0, next})) << c.what;
        EXPECT_EQ(world().specialRecord(), elder) << c.what;
        if (elder != nullptr) {
            // The 4 is the rank every trader gets in the plan above, merchants included.
            EXPECT_EQ(lastChronicle(), (Database::ChronicleEntry{kDay, elder->id(), 4, 0, kChronicleElder})) << c.what;
        } else {
            EXPECT_FALSE(lastChronicle()) << c.what << ": nobody, no line";
        }
        // The destructor cleans up only after the last case, so each round drops its own world,
        // with the id table emptied first.
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }
}

TEST_F(ElectionsTest, TheNextElderElectionIsAYearOnAfterAnElderAndSoonerBeforeTheFirst)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true}).trader({.kind = Database::Trader::kComputerMerchant, .home = 0});
    start(plan);

    // Nobody stands: no elder, and the first election is 100 to 200 days on.
    std::uint32_t draw = nextDraw();
    std::uint32_t next = Server::DbAccess::holdElderElection(m_server, world());
    // One day plus 100 to 200 more: a remainder of 0 gives 100000 + 256 + 25600 = 125856, and a
    // remainder of 100 gives 151456.
    EXPECT_EQ(next, kNow + 256 + 256 * (100 + draw % 101));
    EXPECT_TRUE(holds(flush(), kElder, {idOf(world()), 0, next})) << "the action names nobody";
    EXPECT_EQ(world().specialRecord(), nullptr);

    trader(0).changeStanding(0.4f);
    draw = nextDraw();
    next = Server::DbAccess::holdElderElection(m_server, world());
    // The interval depends on who held office before the election, not on its result: this one
    // names the first elder and still gets the short wait.
    EXPECT_EQ(next, kNow + 256 + 256 * (100 + draw % 101)) << "no elder was in office before";
    flush();
    ASSERT_EQ(world().specialRecord(), &trader(0));

    draw = nextDraw();
    next = Server::DbAccess::holdElderElection(m_server, world());
    // Now an elder was in office, so the wait is 360 to 370 days after the extra one: from 192416
    // to 194976.
    EXPECT_EQ(next, kNow + 256 + 256 * (360 + draw % 11));
    flush();

    // With an elder in office, an election that names nobody still keeps the yearly date.
    trader(0).changeStanding(-1.0f);
    // The only trader's standing is no longer above 0, so nobody can be elected. The draw is
    // predicted afresh, since each earlier election advanced the generator.
    draw = nextDraw();
    next = Server::DbAccess::holdElderElection(m_server, world());
    EXPECT_EQ(next, kNow + 256 + 256 * (360 + draw % 11));
}

// ---- Through the events ----

TEST_F(ElectionsTest, TheElectionEventsElectAndKeepTheirSchedule)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true}).trader({.kind = Database::Trader::kComputerMerchant, .home = 0}).office(0, 0);
    start(plan);
    Database::EventTownElection& mayoral = addElection(town(0));
    mayoral.setDueTime(kNow);
    trader(0).setReputationFactor(&town(0), 0.3f);
    // The two elections read different values: the reputation in the town counts for the mayor,
    // the general standing for the elder.
    trader(0).changeStanding(0.5f);

    // The mayor's date is fixed, without a draw: 93440 is 365 * 256, one year after the due time.
    // The extra parentheses keep the macro from splitting its arguments at the comma between the
    // template arguments.
    EXPECT_EQ((runStoredEvent<Database::Town, Database::EventTownElection>(m_server, town(0), mayoral)), kNow + 93440);
    EXPECT_EQ(town(0).getResidentTrader(), &trader(0));

    // This event is not put into any list of the world, so the local handle keeps it alive through
    // the checks below.
    auto elder = Core::makeRef<Database::EventWorldElection>();
    elder->setDueTime(kNow);
    // Predicted only after the mayor's event has run, so any draw made there is already behind.
    const std::uint32_t draw = nextDraw();
    const std::uint32_t next = runStoredEvent<Database::World, Database::EventWorldElection>(m_server, world(), *elder);
    EXPECT_EQ(next, kNow + 256 + 256 * (100 + draw % 101));
    // The new date is both returned and stored in the event.
    EXPECT_EQ(elder->dueTime(), next);
    flush();
    EXPECT_EQ(world().specialRecord(), &trader(0));
}

TEST(ElectionsWorldTest, TheClientSeesTheNewMayorAndElder)
{
    RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Trader& player = RuleWorld::trader(w, Role::Player);
        Database::Town& home = RuleWorld::town(w, 0);
        player.setRank(kCandidateRank);
        // Makes the player a candidate in the second town too, so the election held there below
        // also has a player to consider.
        player.playerData->addTown(&RuleWorld::town(w, 1));
        player.setReputationFactor(&home, 1.0f);
        player.playerData->setElderManCandidate(1);
        // The change is marked by hand after the setter, so that the candidacy counts as changed
        // when the client is updated.
        player.playerData->markChanged(Database::PlayerData::kElderManCandidateChanged);
        player.changeStanding(0.8f);
        Server::DbAccess::holdMayorElection(server, home);
        Server::DbAccess::holdMayorElection(server, RuleWorld::town(w, 1));
        Server::DbAccess::holdElderElection(server, w);
        EXPECT_EQ(home.getResidentTrader(), &player);
    });
    // Compared only after run() has returned, when all three elections are done. The second run
    // then reads the elder from the server's world.
    EXPECT_TRUE(world.clientAgrees());
    world.run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(w.specialRecord(), &RuleWorld::trader(w, Role::Player));
    });
}

} // namespace
