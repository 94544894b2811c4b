// The developer command as the server reads it from the host's own client: money and stock
// changes that saturate, cargo within the free space, town market values, new convoys with
// their counts checked, the mayor, sieges, missions, the family, the chronicle test, the town
// commands, a convoy readied for battle, and the refusal of a peer's stream carrying it.
#include "core/HashTypeName.h"
#include "core/MT19937.h"
#include "database/Battles/TownBattle.h"
#include "database/Events/EventWorldElection.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Port.h"
#include "database/SeaMap/Storm.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/FamilyBlock.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Players/CheatRequests.h"
#include "shared/DbAccess/ShipCosts.h"
#include "shared/Request/CheatRequest.h"
#include "support/MissionScriptsDouble.h"
#include "support/RequestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <tuple>
#include <utility>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TestSupport::RuleWorld;

// Both the seating in SetUp and the refused stream use this one value, so the server attributes
// that stream to the client in slot 1.
constexpr std::uint64_t kPeerGuid = 0xA0A0;
constexpr std::int32_t kMaxMoney = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinMoney = std::numeric_limits<std::int32_t>::min();
// ExpeditionSetsOutForTheFirstPort compares the convoy's target cell with this same constant, so
// the port can be moved here without touching that test.
constexpr Database::SeaMapCell kPortCell{15, 200};
constexpr std::uint32_t kElectionDue = 900000;

// The rule world with a sovereign for each of its towns' regions, the world's election and an
// expedition port.
void cheatWorld(TestSupport::TestWorld& plan)
{
    Database::World& w = plan.world();
    for (std::size_t t = 0; t < TestSupport::RuleWorld::kTowns; ++t) {
        // The check rereads the world's own list, including sovereigns pushed in earlier rounds,
        // so two towns sharing a region get one sovereign between them and one that is already
        // there is kept. sovereignOf relies on this: a region without an entry would make it
        // throw.
        const std::uint8_t region = plan.townAt(t).region;
        const bool known = std::any_of(w.sovereigns().begin(), w.sovereigns().end(),
                                       [&](const auto& s) { return s->region() == region; });
        if (!known) {
            auto sovereign = Core::makeRef<Database::Sovereign>();
            sovereign->initialize(0, &w, region);
            w.sovereigns().push_back(sovereign);
        }
    }
    auto election = Core::makeRef<Database::EventWorldElection>();
    election->setDueTime(kElectionDue);
    w.worldEvents().emplace_back(election.get());
    auto port = Core::makeRef<Database::Port>();
    port->initialize(&w, 0, 0, {0, 1}, {2, 3}, kPortCell, 0);
    w.ports().push_back(port);
}

// The rule world's cheat set-up; the host's client (slot 0) and a peer (slot 1), neither playing a
// trader.
class CheatRequestsTest : public ::testing::Test, protected TestSupport::RequestFixture {
protected:
    CheatRequestsTest() : RequestFixture(cheatWorld) {}

    void SetUp() override
    {
        // Skipping inside SetUp keeps googletest from running the test body, so a build without
        // the commands reports skipped tests instead of failed expectations. The return also means
        // no client gets seated.
        if (!Server::developerCommandsBuilt()) {
            GTEST_SKIP() << "built without developer commands";
        }
        seatHost(nullptr);
        seatPeer(kPeerGuid);
        // Both clients are seated first and then a pass runs, so a test's first request comes
        // after the server has gone through a pass with them present.
        runPasses(1);
    }

    // The reference points into the world passed in, so callers take it inside a run or look
    // callback, or inside a request builder. A player without convoys makes at(0) throw instead of
    // yielding a bad reference.
    static Database::Convoy& playerConvoy(Database::World& w) { return *player(w)->convoys.at(0); }

    // The command naming the world's player, the player's first convoy, or a town.
    static auto onPlayer(std::uint32_t command, std::int32_t value = 0)
    {
        // The builder is called after onPlayer has returned, so it captures the number and value
        // by copy. The trader is looked up only when the builder is handed a world, which keeps
        // pointers of one world out of another.
        return [=](Database::World& w) {
            return Shared::CheatRequest{.command = command, .trader = player(w), .value = value};
        };
    }
    static auto onConvoy(std::uint32_t command, std::int32_t value, std::uint8_t byte = 0)
    {
        // The byte carries a second small argument where a command takes one: onConvoy(11, 50, 5)
        // asks for 50 units of good 5.
        return [=](Database::World& w) {
            return Shared::CheatRequest{.command = command, .convoy = &playerConvoy(w), .value = value, .byte = byte};
        };
    }
    static auto onTown(std::size_t town, std::uint32_t command, std::int32_t value, std::uint8_t byte = 0)
    {
        // No trader is named here, which matters for commands that read the target from the
        // request: command 53 sent this way changes one town, while onPlayer(53, 2) reaches them
        // all.
        return [=](Database::World& w) {
            return Shared::CheatRequest{
                .command = command, .town = &RuleWorld::town(w, town), .value = value, .byte = byte};
        };
    }

    void setMoney(std::int32_t money)
    {
        run([&](Server::ServerData&, Database::World& w) {
            Database::Trader& t = *player(w);
            // Through 0, so that no step leaves the 32-bit range.
            t.addMoney(-(t.money() / 2), 0);
            // From the lowest value a single step would have to negate -2147483648, which has no
            // 32-bit counterpart. Halving first adds 1073741824, which leaves -1073741824, and
            // that can be negated safely to reach 0. The third step then adds the wanted amount to
            // 0, so it stays in range for whatever amount is asked.
            t.addMoney(-t.money(), 0);
            t.addMoney(money, 0);
            // A failed ASSERT_EQ returns from this lambda alone, so the calling test carries on
            // with its next statement after the failure is recorded.
            ASSERT_EQ(t.money(), money);
        });
    }
    std::int32_t money()
    {
        return look([](Server::ServerData&, Database::World& w) { return player(w)->money(); });
    }

    static Database::Sovereign& sovereignOf(Database::World& w, std::uint8_t region)
    {
        // Returns the first sovereign of the region. The linear search is enough because
        // cheatWorld adds no second one for a region that already has one.
        for (const auto& sovereign : w.sovereigns()) {
            if (sovereign->region() == region) {
                return *sovereign;
            }
        }
        throw std::logic_error("every town's region has its sovereign");
    }
};

// Command 2 adds a fixed 100000 and leaves the value at 0, while command 18 adds the signed value
// it is sent. Both must stop at the ends of the 32-bit range instead of wrapping round.
TEST_F(CheatRequestsTest, MoneyChangesSaturateAtTheLimits)
{
    struct Case {
        std::string name;
        std::uint32_t number;
        std::int32_t start;
        std::int32_t value;
        std::int32_t expected;
    };
    // The edge rows are picked so that the true sum lies outside 32 bits. The gift near the top
    // would land on 2147483648, one past the limit, and the loss past the bottom on -4294967286,
    // so each is expected at the nearer limit.
    const std::vector<Case> cases = {
        {"gift", 2, 1000, 0, 101000},
        {"gift near the top", 2, kMaxMoney - 99999, 0, kMaxMoney},
        {"gift at the top", 2, kMaxMoney, 0, kMaxMoney},
        {"amount", 18, 1000, 250, 1250},
        {"loss", 18, 1000, -1500, -500},
        {"loss past the bottom", 18, kMinMoney + 10, kMinMoney, kMinMoney},
        {"amount past the top", 18, kMaxMoney - 1, kMaxMoney, kMaxMoney},
        {"zero", 18, 1000, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting money is set afresh for each row, so a balance saturated by one case does not
        // leak into the next.
        setMoney(c.start);
        fromHost(onPlayer(c.number, c.value));
        EXPECT_EQ(money(), c.expected);
    }
    // The comparison runs once after the loop, so a mismatch it finds carries no case name. To
    // narrow one down, move it inside the loop for a while.
    EXPECT_TRUE(clientAgrees());
}

TEST_F(CheatRequestsTest, MarketStockCommandsKeepToTheGoodsAndAboveZero)
{
    struct Case {
        std::string name;
        std::uint32_t number;
        std::int32_t value;
        std::uint8_t good;
        // Kept apart from the good that is sent, because good 20 has no stock to read. Those rows
        // look at a real good instead and expect it unchanged.
        std::uint32_t checked; // the good whose stock is looked at
        std::int64_t change;   // from 100; INT64_MIN: set to 0
    };
    // Setting 77 over a stock of 100 is a change of -23. A negative set is ignored, leaving 100,
    // whereas taking more than there is empties the stock, a change of -100. The rows for command
    // 21 send good 0 but look at good 1, which shows that the second good is filled as well.
    const std::vector<Case> cases = {
        {"set", 25, 77, 3, 3, -23},
        {"set beyond the goods", 25, 77, 20, 3, 0},
        {"set negative", 25, -1, 3, 3, 0},
        {"add", 26, 5, 4, 4, 5},
        {"take more than there is", 26, -100000, 4, 4, -100},
        {"add beyond the goods", 26, 5, 20, 4, 0},
        {"both first goods", 21, 10, 0, 1, 10},
        {"both first goods, nothing", 21, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run([&](Server::ServerData&, Database::World& w) {
            // Refilling the whole market to 100 before each request gives the change column a
            // fixed base and wipes out what the previous row did.
            for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                RuleWorld::town(w, 0).market()->setGoods(good, 100, 10.0f);
            }
        });
        fromHost(onTown(0, c.number, c.value, c.good));
        const std::uint32_t stock = look(
            [&](Server::ServerData&, Database::World& w) { return RuleWorld::town(w, 0).market()->amount(c.checked); });
        // The sum is worked out in signed 64 bits and then narrowed. The largest drop in the table
        // is 100, so it never falls below 0 and the cast loses nothing.
        EXPECT_EQ(stock, static_cast<std::uint32_t>(100 + c.change));
    }
    EXPECT_TRUE(clientAgrees());
}

TEST_F(CheatRequestsTest, CargoIsAddedOnlyIntoFreeSpace)
{
    struct Case {
        std::string name;
        std::uint32_t capacity;
        std::uint32_t loaded;
        std::int32_t value;
        std::uint32_t expected;
    };
    // With 480 of 500 loaded there are 20 units free, so 20 of the 50 go in. The last row guards
    // the subtraction: 500 minus 600 in unsigned arithmetic would wrap to a huge free space, yet
    // the cargo must stay at 600.
    const std::vector<Case> cases = {
        {"room for all", 500, 100, 50, 150},
        {"room for some", 500, 480, 50, 500},
        {"full", 500, 500, 50, 500},
        {"over capacity", 500, 600, 50, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run([&](Server::ServerData&, Database::World& w) {
            Database::GoodsContainer& cargo = *playerConvoy(w).cargo();
            // Clearing first removes what earlier rows loaded, so total() counts good 5 alone.
            cargo.clear();
            cargo.setCapacity(c.capacity);
            cargo.setGoods(5, c.loaded, 10.0f);
        });
        fromHost(onConvoy(11, c.value, 5));
        EXPECT_EQ(look([&](Server::ServerData&, Database::World& w) { return playerConvoy(w).cargo()->total(); }),
                  c.expected);
    }
    EXPECT_TRUE(clientAgrees());
}

TEST_F(CheatRequestsTest, RandomCargoFillsUpToTheFreeSpaceWithoutTheServersGenerator)
{
    // The hold is 400 with 100 loaded, so 300 are free. A request for 60 fits whole and gives 160,
    // while 1000 is cut to 300 and gives 400.
    for (const std::int32_t units : {60, 1000}) {
        SCOPED_TRACE(units);
        run([&](Server::ServerData&, Database::World& w) {
            Database::GoodsContainer& cargo = *playerConvoy(w).cargo();
            cargo.clear();
            cargo.setCapacity(400);
            cargo.setGoods(0, 100, 10.0f);
        });
        // The draw is made from a copy of the server's generator, so peeking does not advance the
        // real one. If the command drew even once from server.random(), the same peek afterwards
        // would give a different number.
        const std::uint32_t before =
            look([](Server::ServerData& server, Database::World&) { return Core::MT19937(server.random()).nextUInt32(); });
        fromHost(onConvoy(10, units));
        const std::uint32_t after =
            look([](Server::ServerData& server, Database::World&) { return Core::MT19937(server.random()).nextUInt32(); });
        EXPECT_EQ(before, after);
        EXPECT_EQ(look([&](Server::ServerData&, Database::World& w) { return playerConvoy(w).cargo()->total(); }),
                  100u + std::min<std::uint32_t>(static_cast<std::uint32_t>(units), 300u));
    }
    // Zero units is a case of its own: it empties the hold, which the loop left at 400, where
    // adding nothing would have kept it full.
    fromHost(onConvoy(10, 0));
    EXPECT_EQ(look([&](Server::ServerData&, Database::World& w) { return playerConvoy(w).cargo()->total(); }), 0u);
    EXPECT_TRUE(clientAgrees());
}

TEST_F(CheatRequestsTest, NewConvoysCountTheirShips)
{
    struct Case {
        std::string name;
        std::int32_t ships;
        std::size_t convoysAdded;
    };
    const std::vector<Case> cases = {
        {"none", 0, 0},
        {"too many", 101, 0},
        {"two", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is taken afresh for each case, so the convoy added by one row does not count
        // towards the next.
        const std::size_t before =
            look([&](Server::ServerData&, Database::World& w) { return player(w)->convoys.size(); });
        fromHost(onPlayer(12, c.ships));
        runPasses(1);
        const std::size_t after =
            look([&](Server::ServerData&, Database::World& w) { return player(w)->convoys.size(); });
        // Both counts are unsigned, so a lost convoy would wrap to a huge difference and fail too,
        // even in the rows expecting 0.
        EXPECT_EQ(after - before, c.convoysAdded);
        if (c.convoysAdded == 1) {
            // The new convoy is read from the back of the player's list, which holds as long as
            // new convoys are appended there.
            const auto ships = look(
                [&](Server::ServerData&, Database::World& w) { return player(w)->convoys.back()->ships().size(); });
            EXPECT_EQ(ships, static_cast<std::size_t>(c.ships));
        }
    }
    EXPECT_TRUE(clientAgrees());
}

TEST_F(CheatRequestsTest, StormsTakeTheirPathByValue)
{
    struct Case {
        std::int32_t value;
        std::size_t points;
        Database::SeaMapCell first;
    };
    // Any value past the named paths takes the two-point one.
    for (const Case& c : {Case{0, 5, {343, 275}}, Case{1, 4, {345, 343}}, Case{5, 2, {221, 176}}}) {
        SCOPED_TRACE(c.value);
        const std::size_t before = look([](Server::ServerData&, Database::World& w) { return w.storms().size(); });
        // No trader, convoy or town is named, so the value is the one thing in the request that
        // selects the path.
        fromHost(Shared::CheatRequest{.command = 31, .value = c.value});
        EXPECT_EQ(look([](Server::ServerData&, Database::World& w) { return w.storms().size(); }), before + 1);
        // The points are copied out so they can be checked after the callback ends. A storm
        // without a route gives an empty list, which the size check below catches.
        const auto path = look([](Server::ServerData&, Database::World& w) {
            const Database::Route* route = w.storms().back()->mover().route();
            return route != nullptr ? route->points() : std::vector<Database::SeaMapCell>{};
        });
        // This must stop the test on a mismatch, because front() on an empty vector is undefined
        // behaviour.
        ASSERT_EQ(path.size(), c.points);
        EXPECT_EQ(path.front(), c.first);
    }
    EXPECT_TRUE(clientAgrees());
}

TEST_F(CheatRequestsTest, UnknownSubCommandsAndPeersChangeNothing)
{
    setMoney(1000);
    // The requests name the player and carry a value of 5, so a number wrongly handled as a money
    // command would show in the balance.
    for (const std::uint32_t number : {55u, 57u, 200u}) {
        fromHost(onPlayer(number, 5));
    }
    EXPECT_EQ(money(), 1000);
    // A peer's stream carrying the command is refused whole.
    fromPeer(kPeerGuid, onPlayer(2));
    // Sent by the host, the same command would have raised the balance to 101000.
    EXPECT_EQ(money(), 1000);
}

TEST_F(CheatRequestsTest, RandomShipsMayMakeNoConvoy)
{
    // A generator whose next draw is a multiple of 1000: no ships, so no convoy.
    std::uint32_t seed = 1;
    // Seeds are tried upwards from 1 until the first draw fits. Roughly one in a thousand does, so
    // the search is short, and it gives the same seed on each run.
    while (Core::MT19937(seed).nextUInt32() % 1000 != 0) {
        ++seed;
    }
    // The generator is replaced just before the request, since another draw in between would use
    // up the chosen number. Random ships do draw from the server's generator, unlike the random
    // cargo of command 10.
    run([&](Server::ServerData& server, Database::World&) { server.random() = Core::MT19937(seed); });
    const auto convoys = [&] {
        return look([&](Server::ServerData&, Database::World& w) { return player(w)->convoys.size(); });
    };
    const std::size_t before = convoys();
    fromHost(onPlayer(14));
    runPasses(1);
    EXPECT_EQ(convoys(), before);
    EXPECT_TRUE(clientAgrees());
}

TEST_F(CheatRequestsTest, NamedConvoyCarriesItsNetworkId)
{
    fromHost([](Database::World& w) {
        return Shared::CheatRequest{.command = 36, .trader = player(w), .town = &RuleWorld::town(w, 1)};
    });
    runPasses(1);
    const auto [expected, name] = look([&](Server::ServerData& server, Database::World& w) {
        const Database::Convoy& made = *player(w)->convoys.back();
        // The text needs 9 characters for the prefix, 8 hex digits and the terminator, 18 in all,
        // so 24 is enough. The expected name can be built only now, because the network id belongs
        // to the convoy the command has just made.
        char text[24];
        std::snprintf(text, sizeof text, "cheater0x%08X", server.translation().idOf(made));
        // The convoy's name value is an index into the player's custom names. A missing name
        // becomes an empty string below, so the test fails on the comparison instead of reading
        // through null.
        const Core::WideString* stored =
            player(w)->playerData->customName(static_cast<std::size_t>(made.nameValue()));
        return std::pair<std::string, std::string>(text, stored != nullptr ? stored->toUtf8Buffer() : "");
    });
    EXPECT_EQ(name, expected);
    EXPECT_TRUE(clientAgrees());
}

// Readying a convoy for battle: the first armed ships are manned, the armed ships beyond the count
// are disarmed and gun ships armed only where the arming rules allow it; a ship raised to its first
// upgrade level is armed without them.
TEST_F(CheatRequestsTest, BattlePreparationFollowsTheArmingRules)
{
    struct Case {
        std::string name;
        std::int32_t count;
        std::uint8_t secondGuns;  // the second ship's gun flag
        std::uint32_t order;      // the convoy's order state
        bool firstArmed;
        bool secondArmed;
    };
    // The first two rows send the same count of 0 and differ only in the order state, so the kept
    // ship in the second is due to guarding. With a count of 2, both ships fall within it and end
    // up armed.
    const std::vector<Case> cases = {
        {"armed ship beyond the count is disarmed", 0, 1, 0, false, false},
        {"a guarding convoy keeps its armed ship", 0, 1, Shared::DbAccess::kConvoyOrderGuarding, true, false},
        {"gun ship armed", 2, 1, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run([&](Server::ServerData&, Database::World& w) {
            Database::Convoy& fleet = playerConvoy(w);
            fleet.setState(c.order);
            Database::Ship& first = *fleet.ships().at(0);
            Database::Ship& second = *fleet.ships().at(1);
            // The command changes these fields, so both ships are put back before each case: the
            // first armed, the second not. valueR starts at 0 so that a filled value afterwards
            // can only come from the command.
            first.setFlag(true);
            first.setValueByte(1);
            first.setValueR(0);
            second.setFlag(false);
            second.setValueByte(c.secondGuns);
            second.setValueR(0);
        });
        fromHost(onConvoy(9, c.count));
        run([&](Server::ServerData&, Database::World& w) {
            const Database::Ship& first = *playerConvoy(w).ships().at(0);
            const Database::Ship& second = *playerConvoy(w).ships().at(1);
            EXPECT_EQ(first.flag(), c.firstArmed);
            EXPECT_EQ(second.flag(), c.secondArmed);
            if (c.count > 0) {
                // Manning fills valueR to a thousand times valueS: a valueS of 20 must give 20000.
                EXPECT_EQ(first.valueR(), std::uint32_t{first.valueS()} * 1000);
            }
            if (c.secondArmed) {
                EXPECT_EQ(second.valueR(), std::uint32_t{second.valueS()} * 1000);
            }
        });
    }

    // A ship without guns that has a first upgrade level is raised to it and armed.
    const bool upgradable = look([&](Server::ServerData& server, Database::World& w) {
        // This look also prepares the ship: the order state is cleared so the guarding rule stays
        // out of it, and the second ship loses its gun flag so that arming it has to go through
        // the upgrade. Whether a first level exists depends on the rules, and without one the
        // final check is left out.
        Database::Convoy& fleet = playerConvoy(w);
        fleet.setState(0);
        Database::Ship& second = *fleet.ships().at(1);
        second.setFlag(false);
        second.setValueByte(0);
        return Shared::DbAccess::shipUpgradeStats(server.rules(), second, 1).has_value();
    });
    if (upgradable) {
        fromHost(onConvoy(9, 2));
        EXPECT_TRUE(look([&](Server::ServerData&, Database::World& w) { return playerConvoy(w).ships().at(1)->flag(); }));
    }
}

TEST_F(CheatRequestsTest, MayorshipComesWithRankAndStandingAndGoesAgain)
{
    // One tuple holds whether the player is mayor of the town, his money, and the lowest bit of
    // byteD, so a single comparison also catches a change in a part that should have stayed put.
    const auto state = [&] {
        return look([&](Server::ServerData&, Database::World& w) {
            Database::Town& town = RuleWorld::town(w, 1);
            return std::tuple(town.getResidentTrader() == player(w), player(w)->money(),
                              (player(w)->playerData->byteD() & 0x1) != 0);
        });
    };
    const auto& rows = world().rules().rankRequirements.rows;
    // The expected bonus is half the requirement in the ninth row, rounded down: 50001 would give
    // 25000. It is 0 when the table is shorter than nine rows or the requirement is below 2.
    const std::int32_t bonus = rows.size() > 8 && rows[8].requirement >= 2 ? rows[8].requirement / 2 : 0;
    setMoney(1000);

    // No town has the index: nothing.
    fromHost(onPlayer(17, 200));
    EXPECT_EQ(state(), std::tuple(false, 1000, false));

    fromHost(onPlayer(17, 1));
    EXPECT_EQ(state(), std::tuple(true, 1000 + bonus, true));
    EXPECT_TRUE(clientAgrees());

    // The same request sent again takes the office away. The money and the bit stay as they were,
    // so leaving office neither refunds the bonus nor pays it a second time.
    fromHost(onPlayer(17, 1));
    EXPECT_EQ(state(), std::tuple(false, 1000 + bonus, true));
    EXPECT_TRUE(clientAgrees());
}

TEST_F(CheatRequestsTest, SiegeRaisesTheSovereignsDemandForTheTown)
{
    const auto [region, index] = look([](Server::ServerData&, Database::World& w) {
        return std::pair(RuleWorld::town(w, 1).region, RuleWorld::town(w, 1).index);
    });
    // The entry is looked up by town index on each call, so the test does not depend on which slot
    // the sovereign keeps the town in.
    const auto entry = [&] {
        return look([&](Server::ServerData&, Database::World& w) {
            Database::Sovereign& sovereign = sovereignOf(w, region);
            const std::uint8_t e = sovereign.findEntry(index);
            return std::pair(sovereign.getEntryValue(e), sovereign.getEntryTarget(e));
        });
    };
    run([&](Server::ServerData&, Database::World& w) {
        Database::Sovereign& sovereign = sovereignOf(w, region);
        // A known starting value of 40 makes the outcome exact: the command must leave the value
        // alone and bring the target to 60.
        sovereign.setEntryValue(sovereign.findEntry(index), index, 40.0f);
    });
    fromHost(onPlayer(19, index));
    const auto [value, target] = entry();
    EXPECT_EQ(value, 40.0f);
    EXPECT_EQ(target, 60.0f);
    EXPECT_TRUE(clientAgrees());
}

TEST_F(CheatRequestsTest, ChronicleTestWritesOneLineOfEveryKind)
{
    const std::size_t before =
        look([](Server::ServerData&, Database::World& w) { return w.chronicle().entries.size(); });
    fromHost(onPlayer(34));
    const auto [lines, id, rank, home] = look([&](Server::ServerData&, Database::World& w) {
        const auto& entries = w.chronicle().entries;
        // The lines already in the chronicle are skipped, and the new ones are copied so that they
        // can be checked outside the callback.
        return std::tuple(std::vector<Database::ChronicleEntry>(entries.begin() + static_cast<std::ptrdiff_t>(before),
                                                                entries.end()),
                          player(w)->id(), player(w)->rank(), player(w)->homeTown.get());
    });
    // The kinds run from 0 to 68. The test has to stop here on a shorter list, because the rows
    // below index it by kind up to 68.
    ASSERT_EQ(lines.size(), 69u);
    // Checking that position and kind agree is what lets the later rows find a line as
    // lines[row.kind].
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].kind, k);
    }
    // home came out of the earlier callback as a bare pointer, so its fields are read inside look
    // again.
    const std::uint8_t homeIndex = look([&](Server::ServerData&, Database::World&) { return home->index; });
    const std::uint8_t homeRegion = look([&](Server::ServerData&, Database::World&) { return home->region; });
    struct Row {
        std::uint8_t kind;
        std::uint32_t value;
        std::uint16_t word;
        std::uint8_t byte;
    };
    // These rows spot-check the arguments of chosen kinds, including the first and the last. In
    // kind 4 the word is the rank plus 256, so a rank of 3 is written as 259, while kind 9 takes
    // the plain rank.
    for (const Row& row : {Row{4, id, static_cast<std::uint16_t>(rank + 256), 10}, Row{9, id, rank, 0},
                           Row{13, 0, homeRegion, homeIndex}, Row{27, 0, 257, 10}, Row{66, id, 0, homeIndex},
                           Row{32, id, 1, 0}, Row{33, id, 0, 1}, Row{34, id, 10, 2}, Row{42, id, 0, 11},
                           Row{61, 0, 0, 10}, Row{0, 0, 0, 0}, Row{68, 0, 0, 0}}) {
        // The kind is a byte, which a stream would print as a character, so it is widened to show
        // as a number.
        SCOPED_TRACE(int{row.kind});
        EXPECT_EQ(lines[row.kind].value, row.value);
        EXPECT_EQ(lines[row.kind].word, row.word);
        EXPECT_EQ(lines[row.kind].extra, row.byte);
    }
    EXPECT_TRUE(clientAgrees());
}

TEST_F(CheatRequestsTest, MissionsStartThroughTheMissionManagerOnceTheirNeedsAreMet)
{
    TestSupport::MissionScriptsDouble scripts;
    run([&](Server::ServerData& server, Database::World&) { server.missions().setScripts(&scripts); });
    // The request's value is signed, so the hash is cast to fit. Casting it back to unsigned in
    // the check below restores the same bits, even for hashes above 2147483647.
    const auto key = [](const char* name) { return static_cast<std::int32_t>(Serialization::hashTypeName(name, 4)); };
    struct Case {
        std::string name;
        std::uint32_t number;
        std::int32_t value;
        bool withTown;
        std::uint8_t byte;
        bool created;
    };
    // Command 29 starts a mission for a bare key such as 12345, while command 30 accepts just the
    // kinds it knows, so TM01 is refused even with a town. GM04 takes its town from the byte:
    // index 1 is found, 200 is not.
    const std::vector<Case> cases = {
        {"any kind by its key", 29, 12345, true, 0, true},
        {"named kind without needs", 30, key("GM00"), false, 0, true},
        {"named kind needing a town, without", 30, key("RM00"), false, 0, false},
        {"named kind needing a town", 30, key("RM00"), true, 0, true},
        {"town by index that exists", 30, key("GM04"), false, 1, true},
        {"town by index that does not", 30, key("GM04"), false, 200, false},
        {"kind the command does not name", 30, key("TM01"), true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the record first means the count below belongs to this request alone.
        scripts.created.clear();
        fromHost([&](Database::World& w) {
            return Shared::CheatRequest{.command = c.number,
                                        .trader = player(w),
                                        .town = c.withTown ? &RuleWorld::town(w, 2) : nullptr,
                                        .value = c.value,
                                        .byte = c.byte};
        });
        const auto created = look([&](Server::ServerData&, Database::World&) { return scripts.created.size(); });
        ASSERT_EQ(created, c.created ? 1u : 0u);
        if (c.created) {
            EXPECT_EQ(scripts.created[0].kindKey, static_cast<std::uint32_t>(c.value));
        }
    }
    // The double lives on this test's stack, so the server must not keep its address once the body
    // ends.
    run([](Server::ServerData& server, Database::World&) { server.missions().setScripts(nullptr); });
}

TEST_F(CheatRequestsTest, FamilyGrowsAndShrinks)
{
    const auto family = [&] {
        return look([&](Server::ServerData&, Database::World& w) { return player(w)->playerData->family(); });
    };
    fromHost(onPlayer(43, 0));
    // The value is kept so that the second wedding can be compared with it: a command that married
    // the player anew could otherwise pass by merely leaving something non-zero.
    const std::uint32_t married = family().value;
    EXPECT_NE(married, 0u);
    // A second wedding changes nothing.
    fromHost(onPlayer(43, 0));
    EXPECT_EQ(family().value, married);

    fromHost(onPlayer(43, 1));
    fromHost(onPlayer(43, 1));
    // Two births fill the first two slots in order, and the children differ in their flag: set for
    // slot 0, clear for slot 1.
    Database::FamilyBlock now = family();
    EXPECT_NE(now.childValues[0], 0u);
    EXPECT_NE(now.childValues[1], 0u);
    EXPECT_EQ(now.childAttributes[1].bytes[0], 1);
    EXPECT_TRUE(now.childFlag(0));
    EXPECT_FALSE(now.childFlag(1));
    EXPECT_TRUE(clientAgrees());

    fromHost(onPlayer(43, 3));
    // Value 3 takes away the later child: slot 0 is still occupied and slot 1 is the first free
    // one again. Value 2 then ends the marriage and resets the spouse value to 0.
    EXPECT_EQ(family().firstFreeChildSlot(), 1u);
    fromHost(onPlayer(43, 2));
    EXPECT_EQ(family().value, 0u);
    EXPECT_TRUE(clientAgrees());
}

TEST_F(CheatRequestsTest, TownCountersSovereignMoodAndCarts)
{
    // One town, then every town of the world.
    fromHost(onTown(1, 53, 3));
    fromHost(onPlayer(53, 2));
    run([](Server::ServerData&, Database::World& w) {
        for (std::size_t t = 0; t < RuleWorld::kTowns; ++t) {
            SCOPED_TRACE(t);
            EXPECT_NE(RuleWorld::town(w, t).stickyFlags() & 0x10, 0u);
            // The two requests add up: town 1 gets 3 and then 2, making 5, while the others get
            // just the 2 from the request that names no town.
            EXPECT_EQ(RuleWorld::town(w, t).markerCount(), t == 1 ? 5 : 2);
        }
    });

    const auto [region, index] = look([](Server::ServerData&, Database::World& w) {
        return std::pair(RuleWorld::town(w, 2).region, RuleWorld::town(w, 2).index);
    });
    fromHost(onTown(2, 38, 25));
    run([&](Server::ServerData&, Database::World& w) {
        Database::Sovereign& sovereign = sovereignOf(w, region);
        // EXPECT_EQ compares floats exactly, so the expected ratio is written as the same product
        // in hundredths instead of as 0.25f, which might differ in the last bit.
        EXPECT_EQ(sovereign.ratio(), 25 * 0.01f);
        const std::uint8_t e = sovereign.findEntry(index);
        EXPECT_EQ(sovereign.getEntryTarget(e), sovereign.getEntryValue(e));
    });

    const auto carts = [&] {
        return look([&](Server::ServerData&, Database::World& w) {
            return std::pair(player(w)->playerData->getCartCount(index), player(w)->treks.size());
        });
    };
    const auto [countBefore, treksBefore] = carts();
    const auto buildCarts = [](std::int32_t value) {
        return [value](Database::World& w) {
            return Shared::CheatRequest{
                .command = 51, .trader = player(w), .town = &RuleWorld::town(w, 2), .value = value};
        };
    };
    fromHost(buildCarts(2));
    fromHost(buildCarts(1));
    // The two requests together must add one cart in the town and one trek for the player. The
    // count before is read from the world, so the town may start with carts of its own.
    EXPECT_EQ(carts(), std::pair(static_cast<std::uint16_t>(countBefore + 1), treksBefore + 1));
    EXPECT_TRUE(clientAgrees());
}

TEST_F(CheatRequestsTest, ElderManAndNewTown)
{
    const auto elder = [&] {
        return look([](Server::ServerData&, Database::World& w) {
            // A record that is not a trader, or no record at all, gives null here, so the
            // comparisons below fail cleanly instead of treating it as one.
            return dynamic_cast<Database::Trader*>(w.specialRecord());
        });
    };
    fromHost(onPlayer(41));
    EXPECT_EQ(elder(), look([&](Server::ServerData&, Database::World& w) { return player(w); }));
    // The elder man already: the merchant of his home town takes over.
    fromHost(onPlayer(41));
    EXPECT_EQ(elder(), look([](Server::ServerData&, Database::World& w) {
                  return &RuleWorld::trader(w, RuleWorld::Role::Merchant);
              }));

    const auto towns = [&] { return look([](Server::ServerData&, Database::World& w) { return w.towns().size(); }); };
    const std::size_t before = towns();
    fromHost(onPlayer(49));
    EXPECT_EQ(towns(), before + 1);
    EXPECT_TRUE(clientAgrees());
}

TEST_F(CheatRequestsTest, ExpeditionSetsOutForTheFirstPort)
{
    // The world's event list also holds the election that cheatWorld adds, so the count goes by
    // kind, and empty entries are passed over before their kind is read.
    const auto expeditions = [&] {
        return look([](Server::ServerData&, Database::World& w) {
            return std::count_if(w.worldEvents().begin(), w.worldEvents().end(), [](const auto& event) {
                return event && event->kind() == Database::EventWorldExpedition::kKind;
            });
        });
    };
    // A convoy lying in a town does not go.
    fromHost(onConvoy(35, 0));
    EXPECT_EQ(expeditions(), 0);
    // The player's second convoy is sent this time. The total of 1 shows that the refused request
    // left nothing behind that starts later.
    fromHost([](Database::World& w) {
        return Shared::CheatRequest{.command = 35, .convoy = player(w)->convoys.at(1)};
    });
    EXPECT_EQ(expeditions(), 1);
    EXPECT_EQ(look([&](Server::ServerData&, Database::World& w) { return player(w)->convoys.at(1)->targetCell(); }),
              kPortCell);
}

} // namespace
