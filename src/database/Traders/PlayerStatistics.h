#pragma once
#include "database/Towns/Statistics.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Database {

// A player's figures of one statistics day, the average of a quarter month, or the sums of the
// current quarter month: a 64-bit value and six words.
struct PlayerSample {
    static constexpr std::uint8_t kLayoutVersion = 1;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t layout)
    {
        v.field(self.value, self.words[0], self.words[1], self.words[2]);
        v.since(layout, 1, self.words[3], std::uint32_t{0});
        v.field(self.words[4], self.words[5]);
    }

    std::uint64_t value = 0;
    std::array<std::uint32_t, 6> words = {};

    bool operator==(const PlayerSample&) const = default;
};

// The values of a player's current day, handed over by the statistics action. Word 9 is never
// saved: it holds what the last sample gave it.
struct PlayerDayValues {
    static constexpr std::uint8_t kLayoutVersion = 1;
    static constexpr std::size_t kCount = 22;
    static constexpr std::size_t kUnsaved = 9;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t layout)
    {
        auto& w = self.words;
        v.field(w[0], w[1], w[2], w[3], w[4], w[5], w[8], w[6], w[7], w[10]);
        v.since(layout, 1, w[11], std::uint32_t{0});
        v.field(w[12], w[13], w[14], w[15], w[16], w[17], w[18], w[19], w[20], w[21]);
    }

    std::array<std::uint32_t, kCount> words = {};

    bool operator==(const PlayerDayValues&) const = default;
};

// A player's statistics: averages per quarter month on a sampling calendar of its own, and the
// last 31 days of nine of the day values, newest first.
struct PlayerStatistics {
    static constexpr std::uint8_t kLayoutVersion = 2;
    static constexpr std::uint32_t kNoStart = 0xFFFFFFFF;
    static constexpr std::size_t kHistoryCount = 9;
    static constexpr std::size_t kHistoryDays = 31;

    // Starts the calendar at the step: no samples, sums and day values 0 (but word 9), and 31
    // zeros in each daily history.
    void reset(std::uint32_t step);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t layout)
    {
        v.field(self.startStep, self.monthsElapsed, self.day, self.month);
        v.require(self,
                  [](const auto& statistics) { return statistics.monthsElapsed <= Statistics::kMaxMonthsElapsed; });
        v.field(self.samples, self.sums);
        if (layout >= 2) {
            v.field(self.sumCount);
        }
        if (layout >= 1) {
            v.field(self.dayValues);
            auto& h = self.histories;
            v.field(h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8]);
        } else {
            v.onLoad(self, [](auto& statistics) { statistics.clearDays(); });
        }
    }

    std::uint32_t startStep = kNoStart;
    std::uint32_t monthsElapsed = 0;
    std::uint8_t day = 1;   // of the sampling calendar
    std::uint8_t month = 1; // 1..12
    std::vector<PlayerSample> samples; // by quarter-month slot
    PlayerSample sums;
    std::uint8_t sumCount = 0;
    std::array<std::vector<std::uint32_t>, kHistoryCount> histories;
    PlayerDayValues dayValues;

private:
    void clearDays();
};

} // namespace Database
