/*
 * Checks the conversion between step counts and calendar dates in both directions. A day has 256
 * steps and a year has 365 days, so a year is 93440 steps and there is no leap day. Known pairs
 * and the edges of the month table come first, then round trips tie toStep() and fromStep() to
 * each other.
 */
#include "database/World/GameDate.h"

#include <gtest/gtest.h>

#include <ostream>

namespace Database {
// Googletest finds this by argument-dependent lookup, so it has to stand in the namespace of
// GameDate. The casts make the byte-sized month and day print as numbers, not characters.
void PrintTo(const GameDate& d, std::ostream* os)
{
    *os << d.year() << "-" << int(d.month()) << "-" << int(d.day());
}
} // namespace Database

namespace {

using Database::GameDate;

struct Case {
    std::uint32_t step;
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
};

TEST(GameDate, StepsToDates)
{
    // In the last case 45964 years leave 91135 steps, which is day 355 counted from 0; December
    // begins at day 334, so the date is 22 December.
    const Case cases[] = {
        {0, 0, 1, 1},
        {255, 0, 1, 1},
        {256, 0, 1, 2},
        {30 * 256, 0, 1, 31},
        {31 * 256, 0, 2, 1},
        {58 * 256, 0, 2, 28},
        {59 * 256, 0, 3, 1},
        {364 * 256, 0, 12, 31},
        {365 * 256, 1, 1, 1},
        {1300 * 93440 + 58 * 256 + 200, 1300, 2, 28},
        {1300 * 93440 + 59 * 256, 1300, 3, 1},
        {0xFFFFFFFFu, 45964, 12, 22},
    };
    for (const Case& c : cases) {
        GameDate d;
        d.fromStep(c.step);
        EXPECT_EQ(d, GameDate(c.year, c.month, c.day)) << c.step;
    }
}

TEST(GameDate, ClearedDateAndYearStarts)
{
    GameDate cleared;
    EXPECT_EQ(cleared.year(), 0);
    EXPECT_EQ(cleared.month(), 0);
    EXPECT_EQ(cleared.day(), 0);
    for (std::uint16_t y : {0, 1, 1337, 1500}) {
        EXPECT_EQ(GameDate::stepOf(y, 1, 1), static_cast<std::uint32_t>(y) * 93440u);
    }
    // Months outside the table read nothing past it.
    EXPECT_EQ(GameDate::stepOf(0, 13, 1), 365u * 256u);
    EXPECT_EQ(GameDate::stepOf(0, 255, 1), 365u * 256u);
}

TEST(GameDate, NeverA29February)
{
    for (std::uint16_t year = 0; year < 2000; ++year) {
        GameDate d;
        d.fromStep(GameDate::stepOf(year, 2, 28) + 256);
        EXPECT_EQ(d, GameDate(year, 3, 1));
    }
}

TEST(GameDate, RoundTrips)
{
    for (std::uint16_t year : {0, 1, 1350, 44937}) {
        for (std::uint8_t month = 1; month <= 12; ++month) {
            for (std::uint8_t day = 1; day <= GameDate::kMonthLengths[month - 1]; ++day) {
                const GameDate date(year, month, day);
                GameDate back;
                back.fromStep(date.toStep());
                ASSERT_EQ(back, date);
            }
        }
    }
    // The stride is odd, so the steps fall at changing points within a day; the way back gives the
    // day's first step, with the low 8 bits cleared.
    for (std::uint32_t step = 0; step < 3 * 93440; step += 97) {
        GameDate d;
        d.fromStep(step);
        ASSERT_EQ(d.toStep(), step & ~0xFFu);
    }
}

} // namespace
