// The operations on one stop of an automatic trade route: the processing order with the
// traded goods at its front, the two halves of a good's order and how they are reported.
#include "database/Trade/AutoTradeStop.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <vector>

namespace {

using Database::AutoTradeStop;
using Code = AutoTradeStop::OrderCode;

constexpr std::uint32_t kFirst = AutoTradeStop::kFirstHalf;
constexpr std::uint32_t kSecond = AutoTradeStop::kSecondHalf;

// The order with the named goods in front, then the others in ascending order.
std::array<std::uint32_t, 20> orderWithFront(std::initializer_list<std::uint32_t> front)
{
    std::array<std::uint32_t, 20> order{};
    std::vector<bool> placed(20, false);
    std::size_t at = 0;
    for (const std::uint32_t good : front) {
        order[at++] = good;
        placed[good] = true;
    }
    for (std::uint32_t good = 0; good < 20; ++good) {
        if (!placed[good]) {
            order[at++] = good;
        }
    }
    return order;
}

TEST(AutoTradeStopTest, NewStopHasTheNaturalOrderNoTradedGoodAndFlagA)
{
    const AutoTradeStop stop;
    EXPECT_EQ(stop.order(), orderWithFront({}));
    EXPECT_EQ(stop.countActive(), 0u);
    EXPECT_TRUE(stop.flagA());
    EXPECT_FALSE(stop.flagB());
    EXPECT_EQ(stop.town(), nullptr);
    for (std::uint32_t position = 0; position < 20; ++position) {
        EXPECT_EQ(stop.activeGoodAt(position), Database::kNoGood);
    }
    EXPECT_EQ(stop.entry(7).price0, 0.0f);
    EXPECT_EQ(stop.entry(7).amount1, 0);
}

TEST(AutoTradeStopTest, ActivatedGoodsJoinTheEndOfTheTradedBlock)
{
    AutoTradeStop stop;
    stop.setFirst(100, 5, 0.8f);
    stop.setFirst(50, 2, 0.7f);
    EXPECT_EQ(stop.order(), orderWithFront({5, 2}));
    EXPECT_EQ(stop.countActive(), 2u);
    EXPECT_EQ(stop.activeGoodAt(0), 5u);
    EXPECT_EQ(stop.activeGoodAt(1), 2u);
    EXPECT_EQ(stop.activeGoodAt(2), Database::kNoGood);

    // Another half of a good already traded changes its order only.
    stop.setSecond(30, 5, 1.2f);
    EXPECT_EQ(stop.order(), orderWithFront({5, 2}));
    EXPECT_EQ(stop.entry(5).price1, 1.2f);
    EXPECT_EQ(stop.entry(5).amount1, 30);

    // Leaving the block: first to its last place, then out.
    stop.setActivity(5, 0);
    EXPECT_EQ(stop.order(), orderWithFront({2, 5}));
    EXPECT_EQ(stop.countActive(), 1u);
    EXPECT_EQ(stop.activity(5), 0u);
    EXPECT_EQ(stop.activeGoodAt(1), Database::kNoGood);

    // Back in through its activity: again at the end of the block.
    stop.setActivity(19, AutoTradeStop::kActive);
    EXPECT_EQ(stop.order(), orderWithFront({2, 19, 5}));
    // An inactive good takes any other value without moving.
    stop.setActivity(7, 1);
    EXPECT_EQ(stop.activity(7), 1u);
    EXPECT_EQ(stop.order(), orderWithFront({2, 19, 5}));
}

TEST(AutoTradeStopTest, MoveInOrderStaysInsideTheTradedBlock)
{
    AutoTradeStop stop;
    for (const std::uint32_t good : {3u, 8u, 1u, 12u}) {
        stop.setSecond(10, good, 1.0f);
    }
    ASSERT_EQ(stop.order(), orderWithFront({3, 8, 1, 12}));

    stop.moveInOrder(12, 0);
    EXPECT_EQ(stop.order(), orderWithFront({12, 3, 8, 1}));
    stop.moveInOrder(12, 19); // clamped to the last place of the block
    EXPECT_EQ(stop.order(), orderWithFront({3, 8, 1, 12}));
    stop.moveInOrder(1, 1);
    EXPECT_EQ(stop.order(), orderWithFront({3, 1, 8, 12}));
    stop.moveInOrder(1, 1); // already there
    EXPECT_EQ(stop.order(), orderWithFront({3, 1, 8, 12}));

    // Inactive goods and numbers that are no good do not move.
    stop.moveInOrder(0, 0);
    stop.moveInOrder(20, 0);
    EXPECT_EQ(stop.order(), orderWithFront({3, 1, 8, 12}));
}

TEST(AutoTradeStopTest, NegatedHalvesReportTheSecondKindWithAPositiveLimit)
{
    AutoTradeStop stop;
    stop.negateFirst(40, 6); // a zero price
    EXPECT_EQ(stop.entry(6).price0, -1.0f);
    AutoTradeStop::Order order = stop.getOrder(6, kFirst);
    EXPECT_EQ(order.code, Code::FirstNegative);
    EXPECT_EQ(order.price, 1.0f);
    EXPECT_EQ(order.amount, 40);
    EXPECT_EQ(stop.order(), orderWithFront({6}));

    struct Case {
        float before;
        float after;
    };
    for (const Case c : {Case{0.75f, -0.75f}, Case{-0.5f, -0.5f}, Case{0.0f, -1.0f}}) {
        SCOPED_TRACE(c.before);
        stop.setSecond(1, 9, c.before);
        stop.negateSecond(-3, 9);
        EXPECT_EQ(stop.entry(9).price1, c.after);
        EXPECT_EQ(stop.entry(9).amount1, -3);
        order = stop.getOrder(9, kSecond);
        EXPECT_EQ(order.code, Code::SecondNegative);
        EXPECT_EQ(order.price, -c.after);
    }

    stop.setFirst(70, 9, 0.9f);
    order = stop.getOrder(9, kFirst);
    EXPECT_EQ(order.code, Code::First);
    EXPECT_EQ(order.price, 0.9f);
    EXPECT_EQ(order.amount, 70);
    // Any half but the first is the second.
    EXPECT_EQ(stop.getOrder(9, 0).code, Code::SecondNegative);
    EXPECT_EQ(stop.getOrder(9, 7).code, Code::SecondNegative);
    // A good that is traded or not has its halves reported; a number past the goods has none.
    EXPECT_EQ(stop.getOrder(0, kSecond).code, Code::Second);
    EXPECT_EQ(stop.getOrder(20, kFirst).code, Code::None);
}

TEST(AutoTradeStopTest, OrderAtAPositionNamesItsGood)
{
    AutoTradeStop stop;
    stop.setFirst(5, 14, 0.6f);
    stop.negateSecond(8, 3);
    AutoTradeStop::Order order = stop.getOrderAt(1, kSecond);
    EXPECT_EQ(order.good, 3u);
    EXPECT_EQ(order.code, Code::SecondNegative);
    EXPECT_EQ(order.amount, 8);
    order = stop.getOrderAt(0, kFirst);
    EXPECT_EQ(order.good, 14u);
    EXPECT_EQ(order.price, 0.6f);
    order = stop.getOrderAt(20, kFirst);
    EXPECT_EQ(order.code, Code::None);
    EXPECT_EQ(order.good, Database::kNoGood);
}

TEST(AutoTradeStopTest, OperationsIgnoreNumbersThatAreNoGood)
{
    AutoTradeStop stop;
    stop.setFirst(1, 20, 1.0f);
    stop.setSecond(1, 0xFFFFFFFF, 1.0f);
    stop.negateFirst(1, 25);
    stop.negateSecond(1, 20);
    stop.setActivity(20, AutoTradeStop::kActive);
    EXPECT_EQ(stop.countActive(), 0u);
    EXPECT_EQ(stop.order(), orderWithFront({}));
    EXPECT_EQ(stop.activeGoodAt(20), Database::kNoGood);
    EXPECT_EQ(stop.activity(20), 0u);
    EXPECT_TRUE(stop.hasValidOrder());
}

} // namespace
