// History entries: dates in steps, the order by date with equal dates as in the file, campaign
// masks up to the first negative value, repeated texts, dropped impossible dates, and the cache.
#include "SharedFixture.h"

#include "core/Report.h"
#include "shared/Data/Files/ChronicleData.h"
#include "support/Bytes.h"

#include <string>

namespace {

using Shared::ChronicleData;

// Global because the report sink is a plain function and has no fixture to store into.
std::vector<std::string> g_reports;

// Keeps texts of one level and ignores the rest, so other messages can't upset the counts. The
// text is copied by the length passed in, without relying on a terminator.
void recordReport(std::uint32_t, int level, const char* text, int length)
{
    if (level == Core::ReportLevelReport) {
        g_reports.emplace_back(text, static_cast<std::size_t>(length));
    }
}

// Redirects reports into g_reports for the length of a test. The former sink is put back in
// TearDown, otherwise later tests would go on reporting into this list.
class ChronicleTest : public SharedTest::SharedFixture {
protected:
    void SetUp() override
    {
        SharedFixture::SetUp();
        g_reports.clear();
        m_previousSink = Core::replaceReportSink(recordReport);
    }
    void TearDown() override
    {
        Core::replaceReportSink(m_previousSink);
        SharedFixture::TearDown();
    }

    ChronicleData read(const std::string& text)
    {
        ChronicleData data;
        data.read(ini(text));
        return data;
    }

private:
    Core::ReportSink m_previousSink = nullptr;
};

// A day has 256 steps, and a year has 365 days with no leap years: 1350 * 365 * 256 = 126144000.
// The 1st of March comes 31 + 28 = 59 days later, which adds 15104. A month outside 1 to 12 or a
// day 0 gives no value.
TEST_F(ChronicleTest, DatesCountDaysOfTheYearsAndMonthsBefore)
{
    EXPECT_EQ(ChronicleData::dateSteps(1, 1, 1350), 126144000u);
    EXPECT_EQ(ChronicleData::dateSteps(1, 3, 1350), 126159104u);
    EXPECT_EQ(ChronicleData::dateSteps(31, 12, 0), 364u * 256);
    EXPECT_FALSE(ChronicleData::dateSteps(1, 13, 1350));
    EXPECT_FALSE(ChronicleData::dateSteps(1, 0, 1350));
    EXPECT_FALSE(ChronicleData::dateSteps(0, 5, 1350));
}

TEST_F(ChronicleTest, EntriesAreSortedByDateAndEqualDatesKeepTheFileOrder)
{
    const ChronicleData data = read("[entry0]\nDatum = 5, 5, 1360\nText = first\nAktion = 3\nInfo = 1\nVideo = 2\n"
                                    "[entry1]\nDatum = 1, 5, 1360\nText = second\n"
                                    "[entry2]\nDatum = 5, 5, 1360\nKampagne = 0, 3, -1, 5\n"
                                    "[entry3]\nDatum = 1, 1, 1300\nText = early\nKampagne = 15, 16, 2\n"
                                    "[entry5]\nDatum = 1, 1, 1200\n");
    // Reading stops at the first number without a section: entry4 is absent, so entry5 is not read
    // although its date would sort first.
    ASSERT_EQ(data.entries.size(), 4u);
    EXPECT_EQ(data.entries[0].text, "early");
    EXPECT_EQ(data.entries[1].text, "second");
    EXPECT_EQ(data.entries[2].text, "first");
    // Texts are repeated before sorting. The entry before this one in the sorted list says
    // "first", but in the file it follows "second".
    EXPECT_EQ(data.entries[3].text, "second"); // no text of its own: the one before it in the file
    EXPECT_EQ(data.entries[2].action, 3);
    EXPECT_EQ(data.entries[2].info, 1);
    EXPECT_EQ(data.entries[2].video, 2);
    EXPECT_EQ(data.entries[1].action, 255);
    EXPECT_EQ(data.entries[1].campaignMask, 0);
    // A campaign number sets the bit of that number: 1 + 8 = 9, and the 5 behind the -1 is
    // ignored. In the next check, bits 15 and 2 give 0x8004.
    EXPECT_EQ(data.entries[3].campaignMask, 9);      // 0 and 3; the list ends at -1
    EXPECT_EQ(data.entries[0].campaignMask, 0x8004); // 16 is no campaign
    EXPECT_TRUE(g_reports.empty());
}

// A bad date costs just its own entry and one report; the entries after it are still read.
TEST_F(ChronicleTest, AnImpossibleDateDropsItsEntryWithAReportAndReadingGoesOn)
{
    const ChronicleData data = read("[entry0]\nDatum = 1, 13, 1360\nText = bad month\n"
                                    "[entry1]\nDatum = 0, 2, 1360\nText = bad day\n"
                                    "[entry2]\nDatum = 2, 2, 1360\n");
    ASSERT_EQ(data.entries.size(), 1u);
    // The text of a dropped entry still counts as the one before: entry2 has none and takes it
    // from entry1.
    EXPECT_EQ(data.entries[0].text, "bad day");
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_NE(g_reports[0].find("1.13.1360"), std::string::npos) << g_reports[0];
}

TEST_F(ChronicleTest, TheCacheHoldsTerminatedTextsAndOldEntriesHaveNoVideo)
{
    const ChronicleData data = read("[entry0]\nDatum = 1, 1, 1\nText = ab\nVideo = 1\nKampagne = 1\n"
                                    "[entry1]\nDatum = 2, 1, 1\nText =\n");
    TestSupport::Bytes expected;
    expected.u8(0).u8(0).u32(2);
    // The text length includes the terminating zero, so "ab" has 3. Then come the date (1 January
    // of year 1 is 365 days), the mask (campaign 1 gives 2), the action, the info and the video.
    expected.u8(1).u32(3).text("ab").u8(0).u32(365 * 256).u16(2).u8(255).u8(0).u8(1);
    // A Text key with an empty value is a text of its own: it isn't replaced by "ab", and it is
    // stored as length 1 with just the terminator.
    expected.u8(1).u32(1).u8(0).u32(366 * 256).u16(0).u8(255).u8(0).u8(0);
    EXPECT_EQ(cacheBytes(data), expected.get());

    ChronicleData loaded;
    ASSERT_TRUE(fromCacheBytes(expected.get(), loaded));
    ASSERT_EQ(loaded.entries.size(), 2u);
    EXPECT_EQ(loaded.entries[0].text, "ab");
    EXPECT_EQ(loaded.entries[1].text, "");

    TestSupport::Bytes old;
    // An entry of version 0 ends after the info byte, and its video loads as 0. Its text length is
    // 0, without even a terminator, and that reads as an empty text too.
    old.u8(0).u8(0).u32(1).u8(0).u32(0).u32(256).u16(1).u8(4).u8(1);
    ChronicleData fromOld;
    ASSERT_TRUE(fromCacheBytes(old.get(), fromOld));
    ASSERT_EQ(fromOld.entries.size(), 1u);
    EXPECT_EQ(fromOld.entries[0].text, "");
    EXPECT_EQ(fromOld.entries[0].video, 0);
    EXPECT_EQ(fromOld.entries[0].action, 4);
}

} // namespace
