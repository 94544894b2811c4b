#pragma once
#include "database/GameNumbers.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Database {

struct PlayerDayValues;
struct PlayerSample;
struct PlayerStatistics;

// One town's sampled figures, or the averages of a period at one quarter of a month.
struct StatisticsSample {
    std::uint32_t value = 0;
    std::uint8_t byte = 0;
    std::array<std::uint16_t, kGoodCount> goods = {};

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.value, self.byte, self.goods);
    }

    bool operator==(const StatisticsSample&) const = default;
};

// What the samples of a period add up to since its current slot began.
struct StatisticsSums {
    std::uint32_t sum = 0;
    std::uint32_t byteSum = 0;
    std::array<std::uint32_t, kGoodCount> goodSums = {};
    std::uint32_t count = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.sum, self.byteSum, self.goodSums, self.count);
    }

    bool operator==(const StatisticsSums&) const = default;
};

// The history of one town (or, the last period, of the whole world): its averages per slot.
struct StatisticsPeriod {
    std::vector<StatisticsSample> samples;
    StatisticsSums sums;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.samples, self.sums);
    }

    bool operator==(const StatisticsPeriod&) const = default;
};

// The sampled world statistics: one period per town and a last one for the whole world, each
// holding four slots a month on the sampling calendar.
struct Statistics {
    // Where the whole-world period ends up after a load or a save.
    static constexpr std::size_t kNormalisedPeriods = 41;
    static constexpr std::uint32_t kNoStart = 0xFFFFFFFF;
    // Far beyond any game (20,000 years of months); a calendar past it is damaged data, whose
    // sample slot would ask for gigabytes.
    static constexpr std::uint32_t kMaxMonthsElapsed = 240000;

    // A town's figures and the period they go to.
    struct WorldSample {
        std::uint32_t period = 0;
        StatisticsSample figures;
    };

    // Keeps periods + 1 periods (new ones empty) and starts the calendar at the step.
    void reset(std::uint32_t periods, std::uint32_t startStep);
    // Appends empty periods until periods + 1 exist.
    void ensurePeriods(std::uint32_t periods);
    // Adds the samples to their periods and their totals to the last period, stores the
    // averages at the current slot, and moves the calendar on by a day. Nothing without periods.
    void addWorldSample(std::span<const WorldSample> samples);
    // With fewer than 40 periods the last one moves to the end of 41 (the ones between empty);
    // no periods stay none.
    void normalise();

    // Adds a player's day to the sums of the current quarter month and stores their averages
    // at its slot, moves the player's calendar on by a day, and passes the day values on: nine
    // of them to the front of the daily histories, words 0 to 8 then cleared.
    static void addPlayerSample(PlayerStatistics& player, const PlayerSample& sample, const PlayerDayValues& dayValues);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.periods);
        v.repair(self, [](auto& statistics) { statistics.normalise(); });
        v.field(self.startStep, self.monthsElapsed, self.day, self.month);
        v.require(self, [](const auto& statistics) { return statistics.monthsElapsed <= kMaxMonthsElapsed; });
    }

    std::vector<StatisticsPeriod> periods;
    std::uint32_t startStep = kNoStart;
    std::uint32_t monthsElapsed = 0;
    std::uint8_t day = 1;   // of the sampling calendar
    std::uint8_t month = 1; // 1..12

private:
    std::uint32_t monthLength() const;
    static void storeAverages(StatisticsPeriod& period, std::size_t slot);
};

} // namespace Database
