// A trader's money: the amount within the 32-bit range both ways, booked under its category, and
// the player told with the sound of the change when asked, even for nothing.
#include "database/DatabaseTypes.h"
#include "server/Trade/TraderRules.h"
#include "support/Bytes.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include "server/ServerFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Server::DbAccess::MoneyCategory;
using TestSupport::Bytes;

// Drives changeMoney on one player trader and checks the three things it touches: the money, the
// day's booked figures and the bytes sent to the player. The constructor registers the database
// types before it builds the town and trader. Tests read the sent bytes with flush(), which also
// empties them, so each check sees only what came after the previous flush.
class TraderRulesTest : public ServerTest::ServerFixture {
protected:
    TraderRulesTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_world.town({}).trader({.home = 0, .player = true});
    }
    ~TraderRulesTest() override
    {
        // Pending output goes first, then the translation, which has ids for world objects, and
        // only then the objects themselves.
        flush();
        m_server.translation().clear();
        m_world.world().destroyContents();
    }

    Database::Trader& trader() { return m_world.traderAt(0); }
    const Database::PlayerDayValues& day() { return trader().playerData->statistics().dayValues; }

    // Declared before the world, so it is constructed earlier and destroyed later than the objects
    // that rely on it.
    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_world;
};

// The limit applies to the money, not to the booking. At the maximum, a gain of 1 leaves the money
// unchanged but still books 1; at ten above the minimum, a cost of 20 stops at the minimum and
// books the full -20.
TEST_F(TraderRulesTest, MoneyStaysWithinItsRangeAndIsBookedUnderItsCategory)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        const char* what;
        std::int32_t before;
        MoneyCategory category;
        std::int32_t amount;
        std::int32_t after;
        std::size_t word; // the day value that takes the amount
    };
    const Case cases[] = {
        {"a payment", 1000, MoneyCategory::Payments, -300, 700, 7},
        {"a trade books counter C", 1000, MoneyCategory::TradeC, 250, 1250, 0},
        {"a ship cost", 1000, MoneyCategory::ShipCosts, -40, 960, 8},
        {"one more than the most stays the most", kMax, MoneyCategory::TradeD, 1, kMax, 1},
        {"a debt does not wrap", kMin + 10, MoneyCategory::Payments, -20, kMin, 7},
    };
    for (const Case& c : cases) {
        trader().setPointsWord(c.before); // the money word as it is
        // A copy, taken anew for each case because the bookings of earlier cases stay in the same
        // trader's words.
        const auto before = day().words;
        Server::DbAccess::changeMoney(trader(), c.category, m_server.context(), c.amount, false);
        EXPECT_EQ(trader().money(), c.after) << c.what;
        auto expected = before;
        // A cost is added as its 32-bit pattern, so -300 goes in as 4294966996. Comparing all the
        // words then shows that no other category moved.
        expected[c.word] += static_cast<std::uint32_t>(c.amount);
        EXPECT_EQ(day().words, expected) << c.what;
        EXPECT_TRUE(flush().empty()) << c.what << ": nobody told without notify";
    }

    const auto before = day().words;
    Server::DbAccess::changeMoney(trader(), MoneyCategory::Unbooked, m_server.context(), 90, false);
    EXPECT_EQ(day().words, before) << "category 0 books nothing";
}

TEST_F(TraderRulesTest, TheNotifiedPlayerHearsEvenOfNothing)
{
    trader().clearChangeBits();
    Server::DbAccess::changeMoney(trader(), MoneyCategory::Payments, m_server.context(), 0, true);
    EXPECT_EQ(trader().changeBits(), 0u) << "no change, no bit";
    const std::uint32_t id = m_server.translation().getId(trader());
    // The message names the trader, then the kind 46 for a money change, two zero bytes and the
    // amount in the last 32 bits.
    EXPECT_EQ(flush(), Bytes().u8(114).u32(id).u8(46).u8(0).u8(0).u32(0).get());

    Server::DbAccess::changeMoney(trader(), MoneyCategory::Payments, m_server.context(), -250, true);
    EXPECT_EQ(flush(), Bytes().u8(114).u32(id).u8(46).u8(0).u8(0).u32(static_cast<std::uint32_t>(-250)).get());
}

} // namespace
