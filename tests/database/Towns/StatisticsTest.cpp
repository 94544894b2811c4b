// The sampled world statistics: periods, slots of a quarter month and the sampling calendar.
#include "database/Towns/Statistics.h"
#include "database/World/GameDate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Database::GameDate;
using Database::Statistics;
using Database::StatisticsPeriod;
using Database::StatisticsSample;

// Fills only the first good; the rest of the goods stay as WorldSample constructs them. firstGood
// is 16 bits wide, so a test can pass a figure such as 300 that does not fit the byte a stored
// average has.
Statistics::WorldSample sample(std::uint32_t period, std::uint32_t value, std::uint8_t byte, std::uint16_t firstGood)
{
    Statistics::WorldSample s;
    s.period = period;
    s.figures.value = value;
    s.figures.byte = byte;
    s.figures.goods[0] = firstGood;
    return s;
}

TEST(Statistics, ResetKeepsOneMorePeriodThanAskedAndStartsTheCalendar)
{
    Statistics statistics;
    EXPECT_EQ(statistics.startStep, Statistics::kNoStart);
    EXPECT_EQ(statistics.day, 1);
    EXPECT_EQ(statistics.month, 1);

    // Fifty periods are more than the 41 that reset(40) leaves, so the call has to shrink the
    // list. The count of 3 in period 0 shows that shrinking does not clear the periods that stay.
    statistics.periods.resize(50);
    statistics.periods[0].sums.count = 3;
    statistics.monthsElapsed = 9;
    // The 100 steps lie within the same day: the calendar must still come out as 17 April, while
    // startStep keeps the exact step.
    const std::uint32_t start = GameDate::stepOf(1350, 4, 17) + 100;
    statistics.reset(40, start);
    EXPECT_EQ(statistics.periods.size(), 41u);
    EXPECT_EQ(statistics.periods[0].sums.count, 3u) << "kept periods keep their figures";
    EXPECT_EQ(statistics.startStep, start);
    EXPECT_EQ(statistics.monthsElapsed, 0u);
    EXPECT_EQ(statistics.day, 17);
    EXPECT_EQ(statistics.month, 4);

    // ensurePeriods also keeps one more than asked, 43 for 42, but it only grows the list: asking
    // for 3 afterwards leaves 43.
    statistics.ensurePeriods(42);
    EXPECT_EQ(statistics.periods.size(), 43u);
    statistics.ensurePeriods(3);
    EXPECT_EQ(statistics.periods.size(), 43u);
}

TEST(Statistics, SamplesGoToTheirPeriodsAndTheWorldTakesTheirTotals)
{
    Statistics statistics;
    // reset(2) leaves three periods, 0 and 1 for the samples and the last, index 2, for the world.
    statistics.reset(2, GameDate::stepOf(1350, 1, 1));
    const std::vector<Statistics::WorldSample> samples = {
        sample(0, 1000, 50, 300), // 300 keeps its low 8 bits as an average: 44
        sample(1, 3000, 70, 100),
        sample(9, 10, 10, 0), // no such period: counted for the world only
    };
    statistics.addWorldSample(samples);
    // The reference is read again after later calls, which works because addWorldSample fills the
    // existing periods and does not resize the list here.
    const StatisticsPeriod& first = statistics.periods[0];
    ASSERT_EQ(first.samples.size(), 1u);
    EXPECT_EQ(first.samples[0].value, 1000u);
    EXPECT_EQ(first.samples[0].byte, 50);
    EXPECT_EQ(first.samples[0].goods[0], 44);
    const StatisticsPeriod& world = statistics.periods[2];
    ASSERT_EQ(world.samples.size(), 1u);
    EXPECT_EQ(world.samples[0].value, 4010u);      // the sum
    // Means are cut to whole numbers: 50 + 70 + 10 = 130, and 130 / 3 gives 43. The first good is
    // averaged from the full 16-bit figures, (300 + 100 + 0) / 3 = 133, and not from the 44 kept
    // for period 0.
    EXPECT_EQ(world.samples[0].byte, 43);          // the mean of 50, 70 and 10
    EXPECT_EQ(world.samples[0].goods[0], 133);     // the mean of 300, 100 and 0
    EXPECT_EQ(world.sums.count, 1u);
    EXPECT_EQ(statistics.day, 2);

    // The same slot: the averages take the new samples in.
    statistics.addWorldSample(std::vector<Statistics::WorldSample>{sample(0, 2000, 60, 0)});
    // It is day 2, still the first quarter of January, so slot 0 is rewritten with the running
    // mean: (1000 + 2000) / 2 = 1500 over two samples.
    EXPECT_EQ(first.samples[0].value, 1500u);
    EXPECT_EQ(first.sums.count, 2u);

    // Day 9 begins the second quarter of January: the sums start again.
    statistics.day = 9;
    statistics.addWorldSample(std::vector<Statistics::WorldSample>{sample(0, 7, 1, 1)});
    // A new slot is appended and starts from the new sample alone, so it holds 7 and not a mean
    // with the earlier 1000 and 2000. The finished slot 0 keeps its 1500.
    ASSERT_EQ(first.samples.size(), 2u);
    EXPECT_EQ(first.samples[1].value, 7u);
    EXPECT_EQ(first.samples[0].value, 1500u);
    // Period 1 got a sample on the first day but none today. Its count is 0 because a new slot
    // clears the sums of periods without a sample too.
    EXPECT_EQ(statistics.periods[1].sums.count, 0u);
}

TEST(Statistics, NoSamplesStoreZeroAveragesForTheWorld)
{
    Statistics statistics;
    // One period is asked for, so the world is at index 1. With no samples the means have nothing
    // to divide by and must come out as zero, yet the call still counts as one sample of the
    // world.
    statistics.reset(1, 0);
    statistics.addWorldSample({});
    const StatisticsPeriod& world = statistics.periods[1];
    ASSERT_EQ(world.samples.size(), 1u);
    EXPECT_EQ(world.samples[0], StatisticsSample{});
    EXPECT_EQ(world.sums.count, 1u);

    Statistics none; // no periods: nothing happens
    none.addWorldSample({});
    EXPECT_TRUE(none.periods.empty());
    EXPECT_EQ(none.day, 1);
}

TEST(Statistics, CalendarMovesOnByADay)
{
    // day and month are the date before the call and the next fields the date after it. The slot
    // follows from the date before: four slots for each elapsed month plus the quarter, so the
    // 31st with 2 months elapsed gives 2 * 4 + 3 = 11.
    struct Case {
        std::uint8_t day;
        std::uint8_t month;
        std::uint8_t nextDay;
        std::uint8_t nextMonth;
        std::uint32_t months;
        std::size_t slot; // with 2 months elapsed before
    };
    // February ends on the 28th. Passing a month's end raises the elapsed months from 2 to 3,
    // while the restart from day 0 of month 13 leaves them at 2.
    const Case cases[] = {
        {31, 12, 1, 1, 3, 11}, {28, 2, 1, 3, 3, 11}, {27, 2, 28, 2, 2, 11}, {1, 5, 2, 5, 2, 8},
        {0, 13, 1, 1, 2, 8}, // a damaged calendar starts again in January
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.day} << "." << int{c.month});
        Statistics statistics;
        statistics.reset(0, 0);
        statistics.day = c.day;
        statistics.month = c.month;
        statistics.monthsElapsed = 2;
        statistics.addWorldSample({});
        EXPECT_EQ(statistics.day, c.nextDay);
        EXPECT_EQ(statistics.month, c.nextMonth);
        EXPECT_EQ(statistics.monthsElapsed, c.months);
        // A single call writes to slot 8 or 11 of an empty list, so the slots before it are filled
        // up and the size is the slot plus one.
        EXPECT_EQ(statistics.periods[0].samples.size(), c.slot + 1);
    }
}

TEST(Statistics, NormalisingMovesTheWorldToTheLastOf41Periods)
{
    Statistics statistics;
    // With 12 periods the world is the last, index 11. Normalising moves it to index 40, keeps
    // periods 0 to 10 in place and leaves 11 to 39 empty, so the old place of the world must not
    // keep its sum of 11.
    statistics.periods.resize(12);
    statistics.periods[10].sums.sum = 10;
    statistics.periods[11].sums.sum = 11;
    statistics.normalise();
    ASSERT_EQ(statistics.periods.size(), 41u);
    EXPECT_EQ(statistics.periods[40].sums.sum, 11u);
    EXPECT_EQ(statistics.periods[10].sums.sum, 10u);
    for (std::size_t p = 11; p < 40; ++p) {
        EXPECT_EQ(statistics.periods[p], StatisticsPeriod{}) << p;
    }

    // Lists of 0, 40 and 45 periods keep their size; they are not brought to 41.
    for (const std::size_t count : {0u, 40u, 45u}) {
        Statistics other;
        other.periods.resize(count);
        other.normalise();
        EXPECT_EQ(other.periods.size(), count);
    }
}

} // namespace
