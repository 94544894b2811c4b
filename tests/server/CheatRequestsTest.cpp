// The developer command as the server reads it from the host's own client: money and stock
// changes that saturate, cargo within the free space, town market values, new convoys with
// their counts checked, and the refusal of a peer's stream carrying it.
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/CheatRequests.h"
#include "server/ClientList.h"
#include "server/ServerData.h"
#include "support/Bytes.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using TestSupport::RuleWorld;

// Added first in SetUp and so expected at index 0 of the client list; the peer follows at index 1.
constexpr std::uint64_t kHostGuid = 0x100;
constexpr std::uint64_t kPeerGuid = 0xA0A0;
constexpr std::int32_t kMaxMoney = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinMoney = std::numeric_limits<std::int32_t>::min();

// Only the peer id is set; the other fields keep their defaults.
Shared::ClientInfo clientInfo(std::uint64_t guid)
{
    Shared::ClientInfo info;
    info.peerId = guid;
    return info;
}

// One developer command with the fields that stream() writes. Tests fill it with designated
// initializers, which must follow the declaration order; fields left out stay 0 and are still
// sent.
struct Command {
    std::uint32_t number = 0;
    std::uint32_t trader = 0;
    std::uint32_t battle = 0;
    std::uint32_t convoy = 0;
    std::uint32_t town = 0;
    std::int32_t value = 0;
    std::uint8_t byte = 0;
};

// The order and widths here are the layout the server reads: the action type byte, six 32-bit
// words and a last byte, 26 bytes in all. A negative value travels as its bit pattern, so -1 is
// sent as 0xFFFFFFFF.
TestSupport::Bytes stream(const Command& c)
{
    return TestSupport::Bytes()
        .u8(static_cast<std::uint8_t>(Shared::Cl2SvActionType::Cheat))
        .u32(c.number)
        .u32(c.trader)
        .u32(c.battle)
        .u32(c.convoy)
        .u32(c.town)
        .u32(static_cast<std::uint32_t>(c.value))
        .u8(c.byte);
}

// Tests set up state with run(), send a command through fromHost() or fromPeer(), then read the
// outcome with look(). Records are named in a command by their translated ids, so the id helpers
// are called first. GoogleTest builds a new fixture for each test, so no change carries over from
// one test to the next, though it does between the cases of one loop.
class CheatRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test expects an effect from
        // commands that were not built in.
        if (!Server::developerCommandsBuilt()) {
            GTEST_SKIP() << "built without developer commands";
        }
        // The order of the two adds matters, as the expected indices show. A failed ASSERT leaves
        // only the lambda, but GoogleTest still does not run the test body after a fatal failure
        // in SetUp.
        m_world.run([](Server::ServerData& server, Database::World&) {
            ASSERT_EQ(server.clients().add(clientInfo(kHostGuid)), 0);
            ASSERT_EQ(server.clients().add(clientInfo(kPeerGuid)), 1);
        });
        m_world.harness().runPasses(1);
    }

    Database::Trader& player(Database::World& w) { return RuleWorld::trader(w, RuleWorld::Role::Player); }
    Database::Convoy& playerConvoy(Database::World& w) { return *player(w).convoys.at(0); }

    // A null record gives id 0, the same value a Command field has when left unset.
    std::uint32_t idOf(const Database::Data* record)
    {
        return m_world.look([&](Server::ServerData& server, Database::World&) {
            return record != nullptr ? server.translation().idOf(*record) : 0u;
        });
    }
    std::uint32_t playerId()
    {
        // The inner look() fetches the record's address and idOf() translates it in a second
        // look(), so the two calls are not nested.
        return idOf(m_world.look([&](Server::ServerData&, Database::World& w) { return &player(w); }));
    }
    std::uint32_t townId(std::size_t i)
    {
        return idOf(m_world.look([&](Server::ServerData&, Database::World& w) { return &RuleWorld::town(w, i); }));
    }
    std::uint32_t convoyId()
    {
        return idOf(m_world.look([&](Server::ServerData&, Database::World& w) { return &playerConvoy(w); }));
    }

    // Sends the command and runs one pass, so the caller can look at the result as soon as this
    // returns.
    void fromHost(const Command& c)
    {
        m_world.harness().sendFromHost(stream(c).get());
        m_world.harness().runPasses(1);
    }
    void fromPeer(const Command& c)
    {
        m_world.harness().sendFromPeer(kPeerGuid, stream(c).get());
        m_world.harness().runPasses(1);
    }

    // Brings the balance to an exact value from whatever the last case left, including both 32-bit
    // limits.
    void setMoney(std::int32_t money)
    {
        m_world.run([&](Server::ServerData&, Database::World& w) {
            Database::Trader& t = player(w);
            // Through 0, so that no step leaves the 32-bit range.
            t.addMoney(-(t.money() / 2), 0);
            // The smallest value cannot be negated in 32 bits. Halved first, -2147483648 becomes
            // -1073741824, whose negation fits and brings the balance to 0.
            t.addMoney(-t.money(), 0);
            t.addMoney(money, 0);
            ASSERT_EQ(t.money(), money);
        });
    }
    std::int32_t money()
    {
        return m_world.look([&](Server::ServerData&, Database::World& w) { return player(w).money(); });
    }

    RuleWorld m_world;
};

TEST_F(CheatRequestsTest, MoneyChangesSaturateAtTheLimits)
{
    struct Case {
        std::string name;
        std::uint32_t number;
        std::int32_t start;
        std::int32_t value;
        std::int32_t expected;
    };
    // The gift ignores the value field and adds 100000: 1000 becomes 101000, and from 99999 below
    // the top it would pass the limit by one, so it stops there. A loss may lead into debt: 1000 -
    // 1500 = -500.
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
    const std::uint32_t trader = playerId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMoney(c.start);
        fromHost({.number = c.number, .trader = trader, .value = c.value});
        EXPECT_EQ(money(), c.expected);
    }
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(CheatRequestsTest, MarketStockCommandsKeepToTheGoodsAndAboveZero)
{
    struct Case {
        std::string name;
        std::uint32_t number;
        std::int32_t value;
        std::uint8_t good;
        std::uint32_t checked; // the good whose stock is looked at
        std::int64_t change;   // from 100; INT64_MIN: set to 0
    };
    // For a good beyond the table the case watches a valid one, which must keep its 100. Taking
    // 100000 from 100 leaves 0, hence a change of -100. The command for both first goods is
    // checked on good 1, though the byte sent is 0.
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
    const std::uint32_t town = townId(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each good goes back to 100 before a case, since the expected stock is counted from
        // there.
        m_world.run([&](Server::ServerData&, Database::World& w) {
            for (std::uint32_t good = 0; good < Database::GoodsContainer::kGoodCount; ++good) {
                RuleWorld::town(w, 0).market()->setGoods(good, 100, 10.0f);
            }
        });
        fromHost({.number = c.number, .town = town, .value = c.value, .byte = c.good});
        const std::uint32_t stock = m_world.look(
            [&](Server::ServerData&, Database::World& w) { return RuleWorld::town(w, 0).market()->amount(c.checked); });
        EXPECT_EQ(stock, static_cast<std::uint32_t>(100 + c.change));
    }
    EXPECT_TRUE(m_world.clientAgrees());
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
    // What fits is capacity less load: 500 - 480 leaves room for 20 of the 50. With 600 loaded the
    // unsigned difference would wrap to a huge number, so the last case makes sure that nothing is
    // added.
    const std::vector<Case> cases = {
        {"room for all", 500, 100, 50, 150},
        {"room for some", 500, 480, 50, 500},
        {"full", 500, 500, 50, 500},
        {"over capacity", 500, 600, 50, 600},
    };
    const std::uint32_t convoy = convoyId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_world.run([&](Server::ServerData&, Database::World& w) {
            Database::GoodsContainer& cargo = *playerConvoy(w).cargo();
            cargo.clear();
            cargo.setCapacity(c.capacity);
            cargo.setGoods(5, c.loaded, 10.0f);
        });
        fromHost({.number = 11, .convoy = convoy, .value = c.value, .byte = 5});
        EXPECT_EQ(m_world.look([&](Server::ServerData&, Database::World& w) { return playerConvoy(w).cargo()->total(); }),
                  c.expected);
    }
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(CheatRequestsTest, RandomCargoFillsUpToTheFreeSpaceWithoutTheServersGenerator)
{
    const std::uint32_t convoy = convoyId();
    for (const std::int32_t units : {60, 1000}) {
        SCOPED_TRACE(units);
        m_world.run([&](Server::ServerData&, Database::World& w) {
            Database::GoodsContainer& cargo = *playerConvoy(w).cargo();
            cargo.clear();
            cargo.setCapacity(400);
            cargo.setGoods(0, 100, 10.0f);
        });
        // The draw is made on a copy of the generator, so looking does not advance the server's
        // own. Equal draws before and after mean the command took none from it.
        const std::uint32_t before =
            m_world.look([](Server::ServerData& server, Database::World&) { return Core::MT19937(server.random()).nextUInt32(); });
        fromHost({.number = 10, .convoy = convoy, .value = units});
        const std::uint32_t after =
            m_world.look([](Server::ServerData& server, Database::World&) { return Core::MT19937(server.random()).nextUInt32(); });
        EXPECT_EQ(before, after);
        // 100 of 400 units are loaded, leaving 300 free: 60 gives 160 in all, 1000 gives 400.
        EXPECT_EQ(m_world.look([&](Server::ServerData&, Database::World& w) { return playerConvoy(w).cargo()->total(); }),
                  100u + std::min<std::uint32_t>(static_cast<std::uint32_t>(units), 300u));
    }
    // A value of 0 empties the cargo, including what was loaded before the command.
    fromHost({.number = 10, .convoy = convoy, .value = 0});
    EXPECT_EQ(m_world.look([&](Server::ServerData&, Database::World& w) { return playerConvoy(w).cargo()->total(); }), 0u);
    EXPECT_TRUE(m_world.clientAgrees());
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
    const std::uint32_t trader = playerId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before =
            m_world.look([&](Server::ServerData&, Database::World& w) { return player(w).convoys.size(); });
        fromHost({.number = 12, .trader = trader, .value = c.ships});
        m_world.harness().runPasses(1);
        const std::size_t after =
            m_world.look([&](Server::ServerData&, Database::World& w) { return player(w).convoys.size(); });
        // The sizes are unsigned, so a lost convoy would wrap to a huge difference and fail here
        // too.
        EXPECT_EQ(after - before, c.convoysAdded);
        // Only after an addition is the last convoy the new one; in the refused cases back() would
        // be an older convoy.
        if (c.convoysAdded == 1) {
            const auto ships = m_world.look(
                [&](Server::ServerData&, Database::World& w) { return player(w).convoys.back()->ships().size(); });
            EXPECT_EQ(ships, static_cast<std::size_t>(c.ships));
        }
    }
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(CheatRequestsTest, StormsTakeTheirPathByValue)
{
    for (const std::int32_t path : {0, 1, 5}) {
        SCOPED_TRACE(path);
        // Counted anew for each path, because storms from earlier rounds may still be in the
        // world.
        const std::size_t before = m_world.look([](Server::ServerData&, Database::World& w) { return w.storms().size(); });
        fromHost({.number = 31, .value = path});
        EXPECT_EQ(m_world.look([](Server::ServerData&, Database::World& w) { return w.storms().size(); }), before + 1);
    }
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(CheatRequestsTest, UnknownSubCommandsAndPeersChangeNothing)
{
    const std::uint32_t trader = playerId();
    setMoney(1000);
    for (const std::uint32_t number : {55u, 57u, 200u}) {
        fromHost({.number = number, .trader = trader, .value = 5});
    }
    EXPECT_EQ(money(), 1000);
    // A peer's stream carrying the command is refused whole.
    fromPeer({.number = 2, .trader = trader});
    // Had the gift been carried out, the balance would now be 101000.
    EXPECT_EQ(money(), 1000);
}

} // namespace
