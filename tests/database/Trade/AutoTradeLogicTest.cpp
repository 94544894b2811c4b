// The bookkeeping of a route as a convoy runs it: rounds, loads, sales and the profit.
#include "database/Trade/AutoTradeLogic.h"

#include <gtest/gtest.h>

namespace {

using Database::AutoTradeLogic;
using Round = AutoTradeLogic::Round;
using Value = AutoTradeLogic::Value;

// Checks the running account a trade route keeps while a convoy sails it. Amounts are added by
// kind and loads are recorded stop by stop into the current round; finishing the round moves these
// into the last round, empties the current one and books the result into the profit. recordStop
// finishes the round itself when the current stop lies before the previous one, so some tests set
// the previous stop first to control that. Change bits gather until they are cleared, which is why
// clearChangeBits comes right before the step whose bits are checked.
TEST(AutoTradeLogicTest, NewLogicIsAnEmptyRouteWithNothingCounted)
{
    const auto logic = Core::makeRef<AutoTradeLogic>();
    EXPECT_EQ(logic->stopCount(), 0u);
    EXPECT_TRUE(logic->name().empty());
    // With no previous stop (255) and current stop 0, the route already counts as coming round:
    // the first recordStop on an untouched logic ends a round.
    EXPECT_EQ(logic->previousStop(), AutoTradeLogic::kNoStop);
    EXPECT_EQ(logic->currentStop(), 0);
    EXPECT_EQ(logic->byteJ(), 0);
    EXPECT_EQ(logic->profit(), 0);
    EXPECT_EQ(logic->startTime(), AutoTradeLogic::kNotStarted);
    EXPECT_EQ(logic->bestStop(Round::Current), AutoTradeLogic::kNoStop);
    EXPECT_EQ(logic->bestStop(Round::Last), AutoTradeLogic::kNoStop);
    // A new logic starts with both bits raised, as after a full reset.
    EXPECT_EQ(logic->changeBits(), AutoTradeLogic::kChangeRoundResults | AutoTradeLogic::kChangeStartTime);
}

TEST(AutoTradeLogicTest, FinishRoundMovesTheRoundIntoTheLastAndAddsItsResultToTheProfit)
{
    auto logic = Core::makeRef<AutoTradeLogic>();
    logic->setPreviousStop(0); // the route does not come round while the stops are counted
    logic->finishRound(1000);  // round start 1000
    logic->clearChangeBits();
    const std::pair<Value, std::uint32_t> sums[] = {{Value::B, 500}, {Value::D, 300}, {Value::A, 100},
                                                    {Value::C, 50},  {Value::E, 20},  {Value::F, 30},
                                                    {Value::G, 7},   {Value::H, 9}};
    for (const auto& [value, amount] : sums) {
        logic->addToValue(value, amount);
    }
    // The profit is compared as a difference, so the check does not depend on what the opening
    // finishRound booked.
    const std::int32_t before = logic->profit();
    logic->recordStop(60, 100, 1100, 4);
    logic->recordStop(30, 100, 1200, 5);
    logic->finishRound(1500);

    // 500 + 300 - 100 - 50 - 20 - 30 = 600: B and D raise the profit, A, C, E and F lower it,
    // while G and H are only carried over.
    EXPECT_EQ(logic->profit() - before, 600);
    EXPECT_EQ(logic->changeBits(), AutoTradeLogic::kChangeRoundResults);
    EXPECT_EQ(logic->lastRoundDuration(), 500u);
    EXPECT_EQ(logic->roundStart(), 1500u);
    for (const auto& [value, amount] : sums) {
        EXPECT_EQ(logic->value(value, Round::Last), amount);
        EXPECT_EQ(logic->value(value, Round::Current), 0u);
    }
    EXPECT_EQ(logic->stopsCounted(Round::Last), 2);
    // (60 + 30) / 2 stops = 45.
    EXPECT_EQ(logic->lastAverageLoad(), 45u);
    EXPECT_EQ(logic->bestLoad(Round::Last), 60u);
    EXPECT_EQ(logic->bestStop(Round::Last), 4);
    EXPECT_EQ(logic->stopsCounted(Round::Current), 0);
    EXPECT_EQ(logic->loadSum(), 0u);
    EXPECT_EQ(logic->bestLoad(Round::Current), 0u);
    EXPECT_EQ(logic->bestStop(Round::Current), AutoTradeLogic::kNoStop);

    // A round without a counted stop has an average of 0; a loss lowers the profit.
    logic->addToValue(Value::A, 1000);
    logic->finishRound(1600);
    EXPECT_EQ(logic->lastAverageLoad(), 0u);
    // Profit adds up over the rounds: 600 - 1000 = -400.
    EXPECT_EQ(logic->profit() - before, -400);
}

TEST(AutoTradeLogicTest, RecordStopKeepsTheBestLoadAndFinishesTheRoundWhenTheRouteComesRound)
{
    auto logic = Core::makeRef<AutoTradeLogic>();
    logic->setPreviousStop(1);
    logic->setCurrentStop(2);
    EXPECT_FALSE(logic->recordStop(30, 100, 10, 1));
    EXPECT_EQ(logic->bestLoad(Round::Current), 30u);
    EXPECT_EQ(logic->bestStop(Round::Current), 1);
    EXPECT_FALSE(logic->recordStop(50, 200, 20, 2)); // 25 % after a best of 30
    EXPECT_EQ(logic->bestStop(Round::Current), 1);
    EXPECT_FALSE(logic->recordStop(50, 0, 30, 3)); // no capacity: the load counts, no percentage
    // Loads are summed as given, 30 + 50 + 50 = 130; only the best load is judged by its share of
    // the capacity.
    EXPECT_EQ(logic->loadSum(), 130u);
    EXPECT_EQ(logic->stopsCounted(Round::Current), 3);
    EXPECT_EQ(logic->previousStop(), 1);

    logic->setPreviousStop(3);
    logic->setCurrentStop(0);
    logic->clearChangeBits();
    // Going from stop 3 to stop 0 ends the round, and this last load still belongs to it: (130 +
    // 10) / 4 = 35.
    EXPECT_TRUE(logic->recordStop(10, 100, 40, 0));
    EXPECT_EQ(logic->previousStop(), 0);
    EXPECT_EQ(logic->stopsCounted(Round::Last), 4);
    EXPECT_EQ(logic->lastAverageLoad(), 35u);
    EXPECT_EQ(logic->bestStop(Round::Last), 1);
    EXPECT_EQ(logic->roundStart(), 40u);
    EXPECT_EQ(logic->changeBits(), AutoTradeLogic::kChangeRoundResults);
}

TEST(AutoTradeLogicTest, AddSaleCountsTheTruncatedProceedsAndTheAmount)
{
    auto logic = Core::makeRef<AutoTradeLogic>();
    // 7 * 1.9 = 13.3, cut to 13 and not rounded up.
    EXPECT_EQ(logic->addSale(7, 1.9f), 13u);
    EXPECT_EQ(logic->addSale(3, 10.0f), 30u);
    EXPECT_EQ(logic->value(Value::D, Round::Current), 43u);
    EXPECT_EQ(logic->value(Value::H, Round::Current), 10u);
    // Negative proceeds of -10 yield 0, but the 5 units sold still count in H.
    EXPECT_EQ(logic->addSale(5, -2.0f), 0u);
    EXPECT_EQ(logic->value(Value::H, Round::Current), 15u);
}

TEST(AutoTradeLogicTest, OnlyAFullResetForgetsTheLastRoundTheProfitAndTheStart)
{
    auto logic = Core::makeRef<AutoTradeLogic>();
    logic->setStartTime(77);
    logic->addToValue(Value::B, 90);
    logic->recordStop(80, 100, 5, 2); // previous 255, current 0: finishes a round
    // This second round runs from 5 to 10 with nothing in it, so its duration is 5 and the profit
    // stays at 90.
    logic->finishRound(10);
    logic->addToValue(Value::C, 4);
    // The previous stop is now 0, like the current one, so this load stays in the unfinished round
    // that the reset has to drop.
    logic->recordStop(20, 100, 12, 1);
    logic->clearChangeBits();

    // The partial reset clears the round under way and its start, and raises no change bit.
    logic->reset(false);
    EXPECT_EQ(logic->changeBits(), 0u);
    EXPECT_EQ(logic->value(Value::C, Round::Current), 0u);
    EXPECT_EQ(logic->stopsCounted(Round::Current), 0);
    EXPECT_EQ(logic->bestStop(Round::Current), AutoTradeLogic::kNoStop);
    EXPECT_EQ(logic->roundStart(), 0u);
    EXPECT_EQ(logic->startTime(), 77);
    EXPECT_EQ(logic->profit(), 90);
    EXPECT_EQ(logic->lastRoundDuration(), 5u);

    logic->reset(true);
    EXPECT_EQ(logic->changeBits(), AutoTradeLogic::kChangeRoundResults | AutoTradeLogic::kChangeStartTime);
    EXPECT_EQ(logic->startTime(), AutoTradeLogic::kNotStarted);
    EXPECT_EQ(logic->profit(), 0);
    EXPECT_EQ(logic->lastRoundDuration(), 0u);
    EXPECT_EQ(logic->bestStop(Round::Last), AutoTradeLogic::kNoStop);
    EXPECT_EQ(logic->value(Value::B, Round::Last), 0u);
}

} // namespace
