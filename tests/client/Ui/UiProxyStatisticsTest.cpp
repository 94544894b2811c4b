// The statistics proxy over a client with a player and a world: the balance's pairs and the
// chart's window, points, bounds and compression.
#include "client/Simulation/Simulation.h"
#include "client/Ui/UiProxyStatistics.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/ProxyFixture.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using Client::UiProxyStatistics;
using Client::UiStatistic;

// Gives the local player a history and the client a world with a fixed date. The tests fill the
// history directly, then let the proxy build a balance or a chart from it.
class StatisticsTest : public ClientTest::ProxyFixture {
protected:
    StatisticsTest()
    {
        connectProxies();
        // The history lives in the player data, so without this object there is nothing to fill;
        // tests set it to null to check the refusal.
        player->playerData = Core::makeRef<Database::PlayerData>();
        observation().setLocalPlayer(player.get());
        // Day 40 counted from 0 is 10 February, after 31 days of January. The 7 extra steps and
        // the day must vanish from the chart's current month.
        world->setWorldTime(3 * Database::GameDate::kStepsPerYear + 40 * 256 + 7); // 10 February of year 3
        showWorld(world.get());
    }

    Database::PlayerStatistics& history() { return player->playerData->statistics(); }
    // Months of samples whose category-0 values count up from 1; word 3 (category 2) is 7.
    void record(std::uint32_t months)
    {
        // January and February have 59 days together. The 9 steps past midnight check that the
        // chart's start is cut to the day.
        history().startStep = 256 * 59 + 9; // 1 March of year 0
        history().monthsElapsed = months;
        history().samples.clear();
        for (std::uint32_t i = 0; i < months * 4; ++i) {
            Database::PlayerSample sample;
            // The upper half is filled with a pattern that must not reach the chart: its points
            // are expected to be i + 1 only.
            sample.value = 0xABCD00000000ull + i + 1;
            sample.words[1] = 7;
            history().samples.push_back(sample);
        }
    }
    UiProxyStatistics& statistics() { return client.proxies.statistics(); }

    Core::RefPtr<Database::Trader> player = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::World> world = Core::makeRef<Database::World>();
};

TEST_F(StatisticsTest, TheBalanceSumsTenAndThirtyDaysOfEachCategoryInTheLogbooksOrder)
{
    // Each history has 31 days, one more than the longer period covers. Were the last one counted,
    // the sum would be 2110 and not 2010 times s + 1.
    for (std::size_t s = 0; s < 9; ++s) {
        auto& days = history().histories[s];
        days.assign(31, 0);
        for (std::size_t d = 0; d < 31; ++d) {
            days[d] = static_cast<std::uint32_t>((s + 1) * (d < 10 ? 1 : 100));
        }
    }
    // Stored in an unsigned word but meant as negative, so the sum has to read it as signed.
    history().histories[3][0] = static_cast<std::uint32_t>(-50); // a loss
    for (std::size_t w = 0; w < 22; ++w) {
        history().dayValues.words[w] = static_cast<std::uint32_t>(1000 + w);
    }
    Client::UiBalance balance;
    ASSERT_TRUE(statistics().fillBalance(balance));
    // Pair p shows history kSeries[p]; a history s holds ten days of s + 1 and twenty of 100 (s + 1).
    const std::size_t series[] = {1, 4, 2, 5, 6, 7, 3, 8, 0};
    std::int32_t shortTotal = 0;
    std::int32_t longTotal = 0;
    for (std::size_t p = 0; p < 9; ++p) {
        const auto s = static_cast<std::int32_t>(series[p]);
        // The loss of 50 replaces a day worth 4, which lowers the sum by 54. It lies in the first
        // ten days and so counts in both periods: -14 and 7986.
        const std::int32_t lossShift = s == 3 ? -54 : 0;
        EXPECT_EQ(balance.pairs[p].shortPeriod, 10 * (s + 1) + lossShift) << "pair " << p;
        EXPECT_EQ(balance.pairs[p].longPeriod, 2010 * (s + 1) + lossShift) << "pair " << p << " includes the ten";
        shortTotal += balance.pairs[p].shortPeriod;
        longTotal += balance.pairs[p].longPeriod;
    }
    EXPECT_EQ(balance.pairs[9].shortPeriod, shortTotal);
    EXPECT_EQ(balance.pairs[9].longPeriod, longTotal);
    // The twelve further values are words 10 to 21 of the day values, hence 1010 to 1021.
    EXPECT_EQ(balance.further[0], 1010);
    EXPECT_EQ(balance.further[11], 1021);

    player->playerData = nullptr;
    EXPECT_FALSE(statistics().fillBalance(balance));
    EXPECT_EQ(balance.pairs[0].longPeriod, 0) << "zeroed";
}

TEST_F(StatisticsTest, TheChartWindowCoversTwelveMonthsOrAllOfThemWithFourPointsAMonth)
{
    struct Case {
        std::uint32_t recorded;
        bool all;
        std::int32_t months; // after any compression
        std::size_t points;
        Database::GameDate start;
    };
    // A chart has four points a month and one more at the front: 11 months give 45. Thirty months
    // give 121, and after the first is dropped the other 120 are averaged in pairs, leaving 60
    // points for 15 months. The shortened window of 13 months starts twelve months before February
    // of year 3.
    const Case cases[] = {
        {11, false, 11, 45, {0, 3, 1}},  {12, false, 12, 49, {0, 3, 1}}, {13, false, 12, 49, {2, 2, 1}},
        {13, true, 13, 53, {0, 3, 1}},   {24, true, 24, 97, {0, 3, 1}},  {30, true, 15, 60, {0, 3, 1}},
    };
    for (const Case& c : cases) {
        record(c.recorded);
        statistics().setAllMonths(c.all);
        UiStatistic chart;
        ASSERT_TRUE(statistics().fillChart(chart)) << c.recorded;
        EXPECT_EQ(chart.months, c.months) << c.recorded;
        ASSERT_EQ(chart.series.size(), 1u);
        EXPECT_EQ(chart.series[0].size(), c.points) << c.recorded << " months, all " << c.all;
        EXPECT_EQ(chart.pointsPerMonth, 4);
        EXPECT_EQ(chart.start, c.start) << c.recorded;
        EXPECT_EQ(chart.currentMonth, Database::GameDate(3, 2, 1));
    }

    // Twelve months: the first sample twice, then all 48.
    record(12);
    statistics().setAllMonths(false);
    UiStatistic chart;
    ASSERT_TRUE(statistics().fillChart(chart));
    EXPECT_EQ(chart.series[0][0], 1);
    EXPECT_EQ(chart.series[0][1], 1);
    EXPECT_EQ(chart.series[0][48], 48);
    EXPECT_EQ(chart.minimum, 1);
    EXPECT_EQ(chart.maximum, 48);

    // Thirteen months shown as twelve: 49 samples from index 52 - 49 - 1 = 2 on.
    record(13);
    // Index 2 holds the value 3, and the 49th sample from there, index 50, holds 51.
    ASSERT_TRUE(statistics().fillChart(chart));
    EXPECT_EQ(chart.series[0].front(), 3);
    EXPECT_EQ(chart.series[0].back(), 51) << "the newest sample is not among them";

    // Thirty months compressed in pairs after the first point: (1 + 2) / 2 is 1.
    record(30);
    statistics().setAllMonths(true);
    ASSERT_TRUE(statistics().fillChart(chart));
    EXPECT_EQ(chart.series[0][0], 1);
    EXPECT_EQ(chart.series[0][1], 3);
    // The last pair is 119 and 120, whose average of 119.5 loses its fraction. The maximum below
    // stays 120, although no point reaches it.
    EXPECT_EQ(chart.series[0][59], 119);
    EXPECT_EQ(chart.minimum, 1) << "the bounds stay those of the samples";
    EXPECT_EQ(chart.maximum, 120);
}

TEST_F(StatisticsTest, FlatAndUnknownCategoriesAndMissingRecords)
{
    record(12);
    UiStatistic chart;
    statistics().setSeriesKind(2);
    ASSERT_TRUE(statistics().fillChart(chart));
    EXPECT_EQ(chart.minimum, 7);
    EXPECT_EQ(chart.maximum, 8) << "equal samples get a range of one";

    statistics().setSeriesKind(7);
    // An unknown category is no failure: the chart keeps its full length with zeros, and the range
    // is still one wide.
    ASSERT_TRUE(statistics().fillChart(chart));
    EXPECT_EQ(chart.series[0], std::vector<std::int32_t>(49, 0));
    EXPECT_EQ(chart.minimum, 0);
    EXPECT_EQ(chart.maximum, 1);

    history().monthsElapsed = 12;
    history().samples.resize(10); // a copy shorter than its months: only what is there is read
    statistics().setSeriesKind(0);
    ASSERT_TRUE(statistics().fillChart(chart));
    EXPECT_EQ(chart.series[0].size(), 49u);
    // The chart is as long as its months demand, and its last point shows the tenth and last
    // sample.
    EXPECT_EQ(chart.series[0].back(), 10);

    history().monthsElapsed = 0;
    EXPECT_FALSE(statistics().fillChart(chart));
    EXPECT_TRUE(chart.series.empty());
    // The refusal clears the old series and leaves the minimum at its starting value, so nothing
    // of the earlier chart remains.
    EXPECT_EQ(chart.minimum, INT_MAX);
    // Brings the records back, so the next refusal can only come from the missing world; after
    // that the world returns before the player data goes.
    record(12);
    client.simulation = nullptr;
    EXPECT_FALSE(statistics().fillChart(chart)) << "no world";
    client.simulation = &simulation;
    player->playerData = nullptr;
    EXPECT_FALSE(statistics().fillChart(chart)) << "no player data";
}

TEST(UiStatistic, CompressionAveragesRunsAndKeepsTheBounds)
{
    UiStatistic chart;
    // 49 months in runs of 3 make 16 full runs and one month over, so 17.
    chart.months = 49; // g = 3, months 17
    chart.minimum = -9;
    chart.maximum = 9;
    std::vector<std::int32_t> values(1 + 7, 0);
    // The leading 100 is dropped. The runs are -3 / 3 = -1, 16 / 3 = 5 and a last value alone,
    // which is divided by 1 and not by 3.
    values = {100, -1, -2, 0, 5, 5, 6, 2147483647};
    chart.series = {values, {42}, {}};
    chart.compress();
    EXPECT_EQ(chart.months, 17);
    EXPECT_EQ(chart.series[0], (std::vector<std::int32_t>{-1, 5, 2147483647}))
        << "truncated toward zero; a short last run over its own count";
    EXPECT_TRUE(chart.series[1].empty()) << "a single point";
    EXPECT_TRUE(chart.series[2].empty());
    EXPECT_EQ(chart.minimum, -9);
    EXPECT_EQ(chart.maximum, 9);
}

} // namespace
