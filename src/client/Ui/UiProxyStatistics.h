#pragma once
// The statistics proxy: the logbook's balance of the player's money categories over ten and
// thirty days, and the chart of one category over the last twelve months or the whole game.
// The chart record is shared with the guild hall's charts. Main thread only.

#include "database/World/GameDate.h"

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

namespace Database {
struct PlayerSample;
} // namespace Database

namespace Client {

class ClientData;

// One money category over the last ten and the last thirty days.
struct UiBalancePair {
    std::int32_t shortPeriod = 0;
    std::int32_t longPeriod = 0;
};

struct UiBalance {
    static constexpr std::size_t kPairs = 10;
    static constexpr std::size_t kFurther = 12;

    // Pairs 0..8 the categories in the logbook's order, pair 9 their totals.
    std::array<UiBalancePair, kPairs> pairs{};
    std::array<std::int32_t, kFurther> further{};
};

// A chart: months from the start date, four points a month, one line per series.
struct UiStatistic {
    static constexpr std::int32_t kPointsPerMonth = 4;
    // Longer charts are averaged down to at most this many months.
    static constexpr std::int32_t kMostMonths = 24;

    Database::GameDate start;
    Database::GameDate currentMonth;
    std::int32_t months = 0;
    std::int32_t pointsPerMonth = 0;
    std::int32_t minimum = INT_MAX;
    std::int32_t maximum = 0;
    std::vector<std::vector<std::int32_t>> series;

    void clear();
    // The window of a history recorded since the step over the months: every month when all is
    // set or there are at most twelve, else the last twelve before the world time's month.
    // False without a recorded month.
    bool setWindow(std::uint32_t firstStep, std::int64_t recordedMonths, std::uint32_t worldTime, bool all);
    // A series of 4 × months + 1 points from the newest of the samples (valueAt(i) of sample i,
    // count of them), the points before the first used sample set to its value; the bounds
    // take in the written values. False when there is no sample to use.
    bool addSeries(std::int64_t recordedMonths, std::size_t sampleCount,
                   const std::function<std::int32_t(std::size_t)>& valueAt);
    // Equal bounds get a range of one; more than two years are compressed.
    void finish();
    // g = ceil(months / 24): each series drops its first point and averages each run of g
    // points (a shorter last run over its own count); months become ceil(months / g).
    void compress();
};

class UiProxyStatistics {
public:
    // The chart's categories.
    static constexpr std::int32_t kSeriesKinds = 7;

    ClientData* client() const { return m_client; }
    void setClient(ClientData* client) { m_client = client; }

    std::int32_t seriesKind() const { return m_seriesKind; }
    void setSeriesKind(std::int32_t kind) { m_seriesKind = kind; }
    bool allMonths() const { return m_allMonths; }
    void setAllMonths(bool all) { m_allMonths = all; }

    // False without a client or the player's data (the record then stays zero).
    bool fillBalance(UiBalance& balance) const;
    // False without a player, player data, world or a recorded month.
    bool fillChart(UiStatistic& chart) const;

    // A player sample's value for a category; 0 for a category of 7 or more.
    static std::int32_t sampleValue(const Database::PlayerSample& sample, std::int32_t kind);

private:
    ClientData* m_client = nullptr;
    std::int32_t m_seriesKind = 0;
    bool m_allMonths = false;
};

} // namespace Client
