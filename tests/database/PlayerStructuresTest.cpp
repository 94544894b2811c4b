// The structures a player's record holds: the family with its child slots, the statistics with
// their quarter-month averages and daily histories, and the logbook.
#include "TestRecords.h"
#include "database/Towns/Statistics.h"
#include "database/Traders/FamilyBlock.h"
#include "database/Traders/Logbook.h"
#include "database/Traders/PlayerStatistics.h"
#include "database/World/GameDate.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Database::ByteTriple;
using Database::FamilyBlock;
using Database::GameDate;
using Database::PlayerDayValues;
using Database::PlayerSample;
using Database::PlayerStatistics;
using Database::Statistics;

std::vector<std::uint32_t> zeros(std::size_t count) { return std::vector<std::uint32_t>(count, 0); }

// Day values 100, 101, ... 121 by word.
PlayerDayValues numberedDay(std::uint32_t first = 100)
{
    PlayerDayValues day;
    for (std::uint32_t word = 0; word < PlayerDayValues::kCount; ++word) {
        day.words[word] = first + word;
    }
    return day;
}

// Consecutive words make averages easy to check: sampleOf(3, 20) has words 20 to 25 beside the
// value 3.
PlayerSample sampleOf(std::uint64_t value, std::uint32_t first)
{
    PlayerSample sample;
    sample.value = value;
    for (std::uint32_t i = 0; i < sample.words.size(); ++i) {
        sample.words[i] = first + i;
    }
    return sample;
}

TEST(FamilyBlock, ChildrenTakeTheFirstFreeSlotAndEveryAddClearsTheLastValue)
{
    FamilyBlock family;
    EXPECT_EQ(family.firstFreeChildSlot(), 0u);
    family.lastValue = 9;
    family.addChild({{1, 2, 3}}, 1, 100);
    EXPECT_EQ(family.lastValue, 0u);
    family.addChild({{4, 5, 6}}, 0, 200);
    // Any nonzero flag argument counts as set and touches the child's own bit alone: 7 for slot 2
    // gives 0b101 and not 0b11100.
    family.addChild({{7, 8, 9}}, 7, 300);
    EXPECT_EQ(family.childValues, (std::array<std::uint32_t, 4>{100, 200, 300, 0}));
    EXPECT_EQ(family.childAttributes[1], (ByteTriple{{4, 5, 6}}));
    EXPECT_EQ(family.childFlags, 0b101);
    EXPECT_EQ(family.firstFreeChildSlot(), 3u);

    // A gap is filled first; a child added without its flag clears a stale bit.
    family.childValues[1] = 0;
    // Slot 1 is free as soon as its value is 0, whatever its other data say. The bit set here is
    // left over from nobody, and the next add must clear it.
    family.childFlags |= 0b10;
    family.addChild({{10, 11, 12}}, 0, 201);
    EXPECT_EQ(family.childValues[1], 201u);
    EXPECT_FALSE(family.childFlag(1));

    family.addChild({{13, 14, 15}}, 1, 400);
    // With no slot left the search returns the slot count, which is one past the last index and
    // must not be used as one.
    EXPECT_EQ(family.firstFreeChildSlot(), FamilyBlock::kChildSlots);
    const FamilyBlock full = family;
    family.lastValue = 5;
    family.addChild({{16, 17, 18}}, 1, 500);
    // Adding to a full family changes no slot, yet it still clears the last value.
    EXPECT_EQ(family.lastValue, 0u);
    EXPECT_EQ(family.childValues, full.childValues);
    EXPECT_EQ(family.childAttributes, full.childAttributes);
    EXPECT_EQ(family.childFlags, full.childFlags);
}

TEST(FamilyBlock, RemovingAChildMovesTheLaterOnesDown)
{
    FamilyBlock family;
    family.addChild({{1, 1, 1}}, 0, 100);
    family.addChild({{2, 2, 2}}, 1, 200);
    family.addChild({{3, 3, 3}}, 0, 300);
    // Value, attributes and flag have to move together; otherwise the child with 200 would end up
    // with another child's flag.
    family.removeChild(0);
    EXPECT_EQ(family.childValues, (std::array<std::uint32_t, 4>{200, 300, 0, 0}));
    EXPECT_EQ(family.childAttributes[0], (ByteTriple{{2, 2, 2}}));
    EXPECT_EQ(family.childAttributes[1], (ByteTriple{{3, 3, 3}}));
    // Slot 0 now holds the second child, whose flag was set; slot 1 holds the third, whose flag
    // was not.
    EXPECT_TRUE(family.childFlag(0));
    EXPECT_FALSE(family.childFlag(1));
    EXPECT_EQ(family.firstFreeChildSlot(), 2u);

    FamilyBlock four;
    // The values start at 1 because a child with value 0 would leave its slot free and the next
    // add would overwrite it.
    for (std::uint32_t i = 1; i <= 4; ++i) {
        four.addChild({{static_cast<std::uint8_t>(i), 0, 0}}, 1, i);
    }
    four.removeChild(3);
    EXPECT_EQ(four.childValues, (std::array<std::uint32_t, 4>{1, 2, 3, 0}));
    EXPECT_EQ(four.childAttributes[2], (ByteTriple{{3, 0, 0}}));
    // Nothing lies behind slot 3, so no flag is moved down over its bit. This is harmless to a
    // later child, since addChild writes the bit either way.
    EXPECT_EQ(four.childFlags, 0b1111) << "the freed slot's flag is left to the next child";
}

TEST(PlayerStatistics, ResetStartsTheCalendarAndThirtyOneZeroDays)
{
    PlayerStatistics statistics;
    EXPECT_EQ(statistics.startStep, PlayerStatistics::kNoStart);
    EXPECT_EQ(statistics.monthsElapsed, 0u);
    EXPECT_EQ(statistics.day, 1);
    EXPECT_EQ(statistics.month, 1);
    EXPECT_TRUE(statistics.samples.empty());
    EXPECT_EQ(statistics.sumCount, 0);
    for (const auto& history : statistics.histories) {
        // Before a reset the histories have no days at all, unlike the 31 zero days that reset
        // gives them.
        EXPECT_TRUE(history.empty());
    }

    statistics.samples.resize(3);
    statistics.sums = sampleOf(5, 5);
    statistics.monthsElapsed = 4;
    statistics.dayValues = numberedDay();
    statistics.histories[2] = {1, 2};
    // Seventeen steps into the day, to show that reset keeps the exact step but takes the calendar
    // day, 20 March, from it.
    const std::uint32_t start = GameDate::stepOf(1351, 3, 20) + 17;
    statistics.reset(start);
    EXPECT_EQ(statistics.startStep, start);
    EXPECT_EQ(statistics.day, 20);
    EXPECT_EQ(statistics.month, 3);
    EXPECT_EQ(statistics.monthsElapsed, 0u);
    EXPECT_TRUE(statistics.samples.empty());
    EXPECT_EQ(statistics.sums, PlayerSample{});
    for (const auto& history : statistics.histories) {
        EXPECT_EQ(history, zeros(31));
    }
    PlayerDayValues expected;
    // Reset clears the other day values; word 9 stays at 100 + 9.
    expected.words[9] = 109; // the word no save holds keeps its value
    EXPECT_EQ(statistics.dayValues, expected);
}

TEST(PlayerStatistics, ASamplePassesTheDayValuesToTheFrontOfTheHistories)
{
    PlayerStatistics statistics;
    statistics.reset(GameDate::stepOf(1350, 1, 1));
    Statistics::addPlayerSample(statistics, sampleOf(7, 1), numberedDay());

    // History h takes word w: 0←7, 1←0, 2←2, 3←8, 4←1, 5←3, 6←4, 7←5, 8←6.
    const std::array<std::uint32_t, 9> fronts = {107, 100, 102, 108, 101, 103, 104, 105, 106};
    for (std::size_t h = 0; h < fronts.size(); ++h) {
        SCOPED_TRACE(h);
        ASSERT_EQ(statistics.histories[h].size(), 31u);
        // With the day values numbered from 100, the front entry names the word it came from:
        // history 0 holds 107, so it took word 7.
        EXPECT_EQ(statistics.histories[h].front(), fronts[h]);
        EXPECT_EQ(statistics.histories[h][1], 0u);
    }
    for (std::uint32_t word = 0; word < PlayerDayValues::kCount; ++word) {
        // Words 0 to 8 went into the histories and start the next day at 0. The words from 9 on
        // are not passed along and keep their values.
        EXPECT_EQ(statistics.dayValues.words[word], word <= 8 ? 0 : 100 + word) << "word " << word;
    }

    // Newest first; the oldest falls off the end.
    for (std::uint32_t day = 1; day <= 31; ++day) {
        // History 1 takes word 0, so day n puts 1000 × n at its front. After 31 such days the 100
        // from the first call has dropped out.
        Statistics::addPlayerSample(statistics, sampleOf(7, 1), numberedDay(1000 * day));
    }
    ASSERT_EQ(statistics.histories[1].size(), 31u);
    EXPECT_EQ(statistics.histories[1].front(), 31000u);
    EXPECT_EQ(statistics.histories[1].back(), 1000u);
}

TEST(PlayerStatistics, SamplesAverageOverTheirQuarterMonth)
{
    PlayerStatistics statistics;
    statistics.reset(GameDate::stepOf(1350, 1, 7));
    statistics.sums = sampleOf(1000, 1000); // left from before the reset
    // A leftover count of 4 and sums from 1000 on would distort the average if the first sample of
    // a slot were added to them.
    statistics.sumCount = 4;

    // Days 7 and 8 of January fall in slot 0, day 9 in slot 1.
    Statistics::addPlayerSample(statistics, sampleOf(0xFFFFFFFF, 10), numberedDay());
    ASSERT_EQ(statistics.samples.size(), 1u);
    EXPECT_EQ(statistics.samples[0], sampleOf(0xFFFFFFFF, 10)) << "the first sample starts from nothing";
    Statistics::addPlayerSample(statistics, sampleOf(3, 20), numberedDay());
    // 0xFFFFFFFF + 3 needs more than 32 bits; halved, it is the 0x80000001 expected below.
    EXPECT_EQ(statistics.sums.value, 0x100000002u);
    EXPECT_EQ(statistics.sumCount, 2);
    EXPECT_EQ(statistics.samples[0].value, 0x80000001u);
    // (10 + 20) / 2; for word 5 it is (15 + 25) / 2 = 20.
    EXPECT_EQ(statistics.samples[0].words[0], 15u);
    EXPECT_EQ(statistics.samples[0].words[5], 20u);
    EXPECT_EQ(statistics.day, 9);

    Statistics::addPlayerSample(statistics, sampleOf(6, 3), numberedDay());
    ASSERT_EQ(statistics.samples.size(), 2u);
    // Day 9 opens a new slot, so the sums start over with this sample: (9 × 4 - 4) / 31 = 1, while
    // day 8 still gives 28 / 31 = 0.
    EXPECT_EQ(statistics.sumCount, 1);
    EXPECT_EQ(statistics.samples[1], sampleOf(6, 3));
    EXPECT_EQ(statistics.samples[0].words[0], 15u) << "a finished quarter keeps its average";
}

TEST(PlayerStatistics, TheCalendarTurnsAtTheMonthsEndAndTheYearsEnd)
{
    struct Case {
        std::uint8_t month;
        std::uint8_t day;
        std::uint8_t nextMonth;
        std::uint8_t nextDay;
        std::uint32_t monthsElapsed;
        // The slot belongs to the day on which the sample is added, before the calendar moves on:
        // 31 January counts as slot 3 of January, although the date afterwards is 1 February.
        std::size_t slot; // of the sample
    };
    const Case cases[] = {
        {1, 30, 1, 31, 0, 3},
        {1, 31, 2, 1, 1, 3},
        {2, 28, 3, 1, 1, 3},
        {12, 31, 1, 1, 1, 3},
        {4, 8, 4, 9, 0, 0},  // (8 × 4 − 4) / 30 = 0
        {4, 9, 4, 10, 0, 1}, // (9 × 4 − 4) / 30 = 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.month) << "/" << int(c.day));
        PlayerStatistics statistics;
        statistics.reset(GameDate::stepOf(1350, c.month, c.day));
        Statistics::addPlayerSample(statistics, sampleOf(1, 1), numberedDay());
        // The list grows as far as the slot needs, so a late start leaves the earlier slots of the
        // month in place without samples of their own.
        EXPECT_EQ(statistics.samples.size(), c.slot + 1);
        EXPECT_EQ(statistics.month, c.nextMonth);
        EXPECT_EQ(statistics.day, c.nextDay);
        // Counts months since the start, so the turn from December to January adds 1 like any
        // other.
        EXPECT_EQ(statistics.monthsElapsed, c.monthsElapsed);
    }

    // The second month's slots follow the first's four.
    PlayerStatistics statistics;
    statistics.reset(GameDate::stepOf(1350, 1, 31));
    Statistics::addPlayerSample(statistics, sampleOf(1, 1), numberedDay());
    Statistics::addPlayerSample(statistics, sampleOf(2, 2), numberedDay());
    // The second sample falls on 1 February: one month elapsed × 4 + slot 0 = index 4.
    ASSERT_EQ(statistics.samples.size(), 5u);
    EXPECT_EQ(statistics.samples[4].value, 2u);
}

TEST(PlayerStatistics, DamagedFiguresNeitherDivideByZeroNorIndexOutside)
{
    // A count stored at its largest, a month out of range, histories without days, and a
    // calendar beyond any game.
    PlayerStatistics statistics;
    statistics.samples.resize(1);
    // One more sample would wrap an 8-bit count to 0 and then divide by it. The count must stay at
    // 255, and 255 × 4 / 255 gives the 4 expected below.
    statistics.sumCount = 255;
    statistics.sums.value = 255 * 4;
    statistics.month = 13;
    Statistics::addPlayerSample(statistics, sampleOf(0, 0), numberedDay());
    EXPECT_EQ(statistics.sumCount, 255);
    EXPECT_EQ(statistics.samples[0].value, 4u);
    EXPECT_EQ(statistics.month, 1);
    for (const auto& history : statistics.histories) {
        // An empty history gains the new day and drops nothing; it is not filled up to 31.
        EXPECT_EQ(history.size(), 1u);
    }

    PlayerStatistics far;
    // One month above the limit. No sample is stored, which keeps the list from growing to match a
    // damaged count, but the day and the histories still move on.
    far.monthsElapsed = Statistics::kMaxMonthsElapsed + 1;
    Statistics::addPlayerSample(far, sampleOf(1, 1), numberedDay());
    EXPECT_TRUE(far.samples.empty());
    EXPECT_EQ(far.day, 2);
    EXPECT_EQ(far.histories[0].front(), 107u);
}

TEST(Logbook, EntriesAreAppendedAndRemovedInOrder)
{
    Database::Logbook logbook;
    Database::LogbookEntry& added = logbook.addEntry({1, 2, 3, 4, 5});
    EXPECT_EQ(added, (Database::LogbookEntry{1, 2, 3, 4, 5}));
    logbook.addEntry({6, 0, 0, 0, 0});
    logbook.addEntry({7, 0, 0, 0, 0});
    // The indexes run from 0 to 2, so 3 is past the end and the call must change nothing.
    logbook.removeEntry(3);
    EXPECT_EQ(logbook.entries.size(), 3u);
    // Removing the front entry moves the others down and keeps their order: 6, then 7.
    logbook.removeEntry(0);
    ASSERT_EQ(logbook.entries.size(), 2u);
    EXPECT_EQ(logbook.entries[0].step, 6u);
    EXPECT_EQ(logbook.entries[1].step, 7u);
}

// The fixture needs its own name because GoogleTest does not allow TEST and TEST_F in one suite,
// and Logbook already uses TEST.
class LogbookWire : public RecordTest::RecordFixture {};

TEST_F(LogbookWire, AnEntryIsFifteenBytesInTheOrderOfItsFields)
{
    // The fields differ in width and bytes, so a swapped pair or a wrong width changes the result:
    // 4 + 4 + 2 + 1 + 4 = 15.
    const Database::LogbookEntry entry{0x01020304, 0xFFFFFFFE, 0xABCD, 0x7F, 1};
    std::vector<std::uint8_t> bytes;
    {
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive out(stream);
        Serialization::FieldWriter writer(out);
        // One function describes the fields for both directions; given a writer it saves, and
        // given a reader, as below, it fills the entry. The zero byte in front of an entry in a
        // player's body is not part of it.
        Database::LogbookEntry::fields(entry, writer, 0);
    }
    const TestSupport::Bytes expected =
        TestSupport::Bytes().u32(0x01020304).u32(0xFFFFFFFE).u16(0xABCD).u8(0x7F).u32(1);
    EXPECT_EQ(TestSupport::hex(bytes), TestSupport::hex(expected));
    EXPECT_EQ(bytes.size(), 15u);

    kit::MemoryStreamReader stream(bytes.data(), bytes.size());
    // Checked mode, so the reader must also accept 0xFFFFFFFE in the second field as valid outside
    // input.
    Serialization::BinaryInArchive in(stream, Serialization::ReadMode::Checked);
    Serialization::FieldReader reader(in);
    Database::LogbookEntry read;
    Database::LogbookEntry::fields(read, reader, 0);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(read, entry);
}

} // namespace
