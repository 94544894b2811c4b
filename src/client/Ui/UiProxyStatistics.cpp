#include "client/Ui/UiProxyStatistics.h"

#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/PlayerStatistics.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

#include <algorithm>

namespace Client {

namespace {

// The player data's history that goes into each balance pair.
constexpr std::array<std::size_t, 9> kPairSeries = {1, 4, 2, 5, 6, 7, 3, 8, 0};
constexpr std::size_t kShortDays = 10;
constexpr std::size_t kLongDays = 30;
// The day-value words behind the balance's further values.
constexpr std::size_t kFirstFurtherWord = 10;

std::int32_t sumOf(const std::vector<std::uint32_t>& history, std::size_t days)
{
    std::uint32_t sum = 0; // the words wrap as the signed sums would
    for (std::size_t i = 0; i < std::min(days, history.size()); ++i) {
        sum += history[i];
    }
    return static_cast<std::int32_t>(sum);
}

Database::GameDate firstOfMonth(std::uint32_t step)
{
    Database::GameDate date;
    date.fromStep(step);
    return Database::GameDate(date.year(), date.month(), 1);
}

} // namespace

void UiStatistic::clear()
{
    start = {};
    currentMonth = {};
    months = 0;
    pointsPerMonth = 0;
    minimum = INT_MAX;
    maximum = 0;
    series.clear();
}

void UiStatistic::compress()
{
    if (months <= 0) {
        return;
    }
    const std::int32_t group = (months + kMostMonths - 1) / kMostMonths;
    months = (months + group - 1) / group;
    for (std::vector<std::int32_t>& values : series) {
        std::vector<std::int32_t> averaged;
        for (std::size_t i = 1; i < values.size(); i += static_cast<std::size_t>(group)) {
            const std::size_t end = std::min(values.size(), i + static_cast<std::size_t>(group));
            std::int64_t sum = 0;
            for (std::size_t j = i; j < end; ++j) {
                sum += values[j];
            }
            averaged.push_back(static_cast<std::int32_t>(sum / static_cast<std::int64_t>(end - i)));
        }
        values = std::move(averaged);
    }
}

std::int32_t UiProxyStatistics::sampleValue(const Database::PlayerSample& sample, std::int32_t kind)
{
    if (kind == 0) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(sample.value));
    }
    if (kind >= 1 && kind < kSeriesKinds) {
        // Word 1 is the value's upper half; words 2..7 follow it.
        return static_cast<std::int32_t>(sample.words[static_cast<std::size_t>(kind - 1)]);
    }
    return 0;
}

bool UiProxyStatistics::fillBalance(UiBalance& balance) const
{
    balance = UiBalance{};
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    if (player == nullptr || !player->playerData) {
        return false;
    }
    const Database::PlayerStatistics& statistics = player->playerData->statistics();
    for (std::size_t i = 0; i < UiBalance::kFurther; ++i) {
        balance.further[i] = static_cast<std::int32_t>(statistics.dayValues.words[kFirstFurtherWord + i]);
    }
    std::uint32_t shortTotal = 0;
    std::uint32_t longTotal = 0;
    for (std::size_t pair = 0; pair < kPairSeries.size(); ++pair) {
        const std::vector<std::uint32_t>& history = statistics.histories[kPairSeries[pair]];
        balance.pairs[pair] = {sumOf(history, kShortDays), sumOf(history, kLongDays)};
        shortTotal += static_cast<std::uint32_t>(balance.pairs[pair].shortPeriod);
        longTotal += static_cast<std::uint32_t>(balance.pairs[pair].longPeriod);
    }
    balance.pairs[9] = {static_cast<std::int32_t>(shortTotal), static_cast<std::int32_t>(longTotal)};
    return true;
}

bool UiProxyStatistics::fillChart(UiStatistic& chart) const
{
    chart.clear();
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    const Database::Trader* player = states != nullptr ? states->observation().localPlayer() : nullptr;
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    if (player == nullptr || !player->playerData || world == nullptr) {
        return false;
    }
    const Database::PlayerStatistics& statistics = player->playerData->statistics();
    const auto recorded = static_cast<std::int64_t>(statistics.monthsElapsed);
    if (recorded <= 0 || recorded > Database::Statistics::kMaxMonthsElapsed) {
        return false;
    }
    chart.currentMonth = firstOfMonth(world->worldTime());
    if (m_allMonths || recorded <= 12) {
        chart.start = firstOfMonth(statistics.startStep);
        chart.months = static_cast<std::int32_t>(recorded);
    } else {
        const std::uint32_t now = chart.currentMonth.toStep();
        const std::uint32_t year = Database::GameDate::kStepsPerYear;
        chart.start.fromStep(now > year ? now - year : 0);
        chart.months = 12;
    }
    chart.pointsPerMonth = UiStatistic::kPointsPerMonth;

    const std::int64_t points = std::int64_t{chart.months} * UiStatistic::kPointsPerMonth + 1;
    // The client's copy may hold fewer samples than its months promise: only those are read.
    const std::int64_t available =
        std::min<std::int64_t>(recorded * UiStatistic::kPointsPerMonth, static_cast<std::int64_t>(statistics.samples.size()));
    std::int64_t first = 0;
    std::int64_t count = available;
    if (points < available) {
        first = available - points - 1;
        count = points;
    }
    if (count <= 0) {
        chart.clear();
        return false;
    }
    const std::int32_t kind = m_seriesKind;
    std::vector<std::int32_t>& values = chart.series.emplace_back();
    values.assign(static_cast<std::size_t>(points),
                  sampleValue(statistics.samples[static_cast<std::size_t>(first)], kind));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int32_t v = sampleValue(statistics.samples[static_cast<std::size_t>(first + i)], kind);
        values[static_cast<std::size_t>(points - count + i)] = v;
        chart.minimum = std::min(chart.minimum, v);
        chart.maximum = i == 0 ? v : std::max(chart.maximum, v);
    }
    if (chart.maximum == chart.minimum) {
        if (chart.minimum == INT_MAX) {
            --chart.minimum;
        }
        chart.maximum = chart.minimum + 1;
    }
    if (chart.months > UiStatistic::kMostMonths) {
        chart.compress();
    }
    return true;
}

} // namespace Client
