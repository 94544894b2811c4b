#pragma once
#include <cstdint>

namespace Database {

// Calendar view of a world step count: 256 steps a day, 365 days a year, no leap years;
// step 0 is 1 January of year 0.
class GameDate {
public:
    static constexpr std::uint32_t kStepsPerDay = 256;
    static constexpr std::uint32_t kDaysPerYear = 365;
    static constexpr std::uint32_t kStepsPerWeek = 7 * kStepsPerDay; // 1792
    // The month of the periodic rules: 30 days, not a calendar month.
    static constexpr std::uint32_t kStepsPerMonth = 30 * kStepsPerDay; // 7680
    static constexpr std::uint32_t kStepsPerYear = kStepsPerDay * kDaysPerYear; // 93440
    static constexpr std::uint16_t kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

    // A cleared date (year 0, month 0, day 0): a placeholder, not a valid date.
    GameDate() = default;
    GameDate(std::uint16_t year, std::uint8_t month, std::uint8_t day) : m_year(year), m_month(month), m_day(day) {}

    // Sets the date of the step count; the time of day is dropped.
    void fromStep(std::uint32_t steps);
    // The first step of the date.
    std::uint32_t toStep() const;
    // Months outside 1..12 count no month lengths beyond the twelfth.
    static std::uint32_t stepOf(std::uint16_t year, std::uint8_t month, std::uint8_t day);

    std::uint16_t year() const { return m_year; }
    std::uint8_t month() const { return m_month; }
    std::uint8_t day() const { return m_day; }

    bool operator==(const GameDate&) const = default;

private:
    std::uint16_t m_year = 0;
    std::uint8_t m_month = 0;
    std::uint8_t m_day = 0;
};

} // namespace Database
