// Rank requirements: the rows up to the first zero requirement, clamped goods counts, the row
// lookup by buildings, and the cache form with its older rows.
#include "SharedFixture.h"

#include "shared/Data/Files/RankRequirementData.h"
#include "support/Bytes.h"

namespace {

using Shared::RankRequirementData;

class RankRequirementTest : public SharedTest::SharedFixture {
protected:
    RankRequirementData read(const std::string& text)
    {
        RankRequirementData data;
        data.read(ini(text));
        return data;
    }

    // The building key contains the single byte 0xE4, written as an escape; the "u" behind it is
    // no hexadecimal digit and so ends the escape.
    const std::string m_rows = "[Rank]\n"
                               "Requirements0 = 1000, 1, 2, 70000\n"
                               "KIGeb\xE4ude0 = 0\nStadtanzahl0 = 1\nWarenanzahl0 = 25\n"
                               "Requirements1 = 5000\nKIGeb\xE4ude1 = 4\nStadtanzahl1 = 3\nWarenanzahl1 = 12\n"
                               "Requirements2 = 20000\nKIGeb\xE4ude2 = 10\n"
                               "Requirements3 = 0\nRequirements4 = 90000\n"
                               "Offset = 7\n";
};

TEST_F(RankRequirementTest, RowsEndAtTheFirstZeroRequirementAndGoodsCountsAreAtMost20)
{
    const RankRequirementData data = read(m_rows);
    // Requirements3 is 0 and ends the rows, so the 90000 of Requirements4 is not read. Offset is
    // no part of a row and is still found.
    ASSERT_EQ(data.rows.size(), 3u);
    EXPECT_EQ(data.rows[0].requirement, 1000u);
    // The values keep 16 bits: 70000 becomes 4464.
    EXPECT_EQ(data.rows[0].values, (std::array<std::uint16_t, 3>{1, 2, 70000 & 0xFFFF}));
    EXPECT_EQ(data.rows[0].goodsCount, 20); // 25
    EXPECT_EQ(data.rows[1].aiBuildings, 4);
    EXPECT_EQ(data.rows[1].townCount, 3);
    EXPECT_EQ(data.rows[1].goodsCount, 12);
    EXPECT_EQ(data.rows[2].townCount, 255);
    EXPECT_EQ(data.rows[2].goodsCount, 20); // missing: 255 clamped
    EXPECT_EQ(data.offset, 7u);
    EXPECT_EQ(data.goodsCountOf(1), 12);
    // There is no row 3; a row past the end gives the limit of 20.
    EXPECT_EQ(data.goodsCountOf(3), 20);

    // A missing Requirements0 counts as zero, and a zero requirement ends the rows even with
    // further values behind it.
    for (const char* text : {"[Rank]\nOffset = 3\nRequirements1 = 5\n", "[Rank]\nRequirements0 = 0, 4\nOffset = 3\n"}) {
        const RankRequirementData empty = read(text);
        EXPECT_TRUE(empty.rows.empty()) << text;
        EXPECT_EQ(empty.offset, 3u) << text;
    }
}

TEST_F(RankRequirementTest, TheRowIsTheLastWhoseBuildingsAreReached)
{
    const RankRequirementData data = read(m_rows);
    // The rows start at 0, 4 and 10 buildings, so each pair of cases tests both sides of a limit
    // or the open end.
    const std::array<std::pair<std::uint32_t, std::uint32_t>, 6> cases = {
        {{0, 0}, {3, 0}, {4, 1}, {9, 1}, {10, 2}, {500, 2}}};
    for (const auto& [buildings, row] : cases) {
        EXPECT_EQ(data.rowForBuildings(buildings), row) << buildings;
    }
    // Row 0 is returned even when its 9 buildings are not reached, and also for an empty table. A
    // caller must therefore check that there are rows before using the result as an index.
    EXPECT_EQ(read("[Rank]\nRequirements0 = 1\nKIGeb\xE4ude0 = 9\n").rowForBuildings(0), 0u);
    EXPECT_EQ(RankRequirementData{}.rowForBuildings(99), 0u);
}

TEST_F(RankRequirementTest, TheCacheHoldsTheRowsThenTheOffsetAndOldRowsLackTheThirdValue)
{
    const RankRequirementData data = read("[Rank]\nRequirements0 = 9, 1, 2, 3\nKIGeb\xE4ude0 = 5\n"
                                          "Stadtanzahl0 = 6\nWarenanzahl0 = 7\nOffset = 8\n");
    TestSupport::Bytes expected;
    // Two zero bytes and the row count, then the row: a form byte of 1, the requirement, three
    // values, buildings, towns and goods. The offset comes last.
    expected.u8(0).u8(0).u32(1).u8(1).u32(9).u16(1).u16(2).u16(3).u16(5).u8(6).u8(7).u32(8);
    EXPECT_EQ(cacheBytes(data), expected.get());

    RankRequirementData loaded;
    ASSERT_TRUE(fromCacheBytes(expected.get(), loaded));
    EXPECT_EQ(cacheBytes(loaded), expected.get());

    TestSupport::Bytes old;
    // The form byte 0 marks a row with only two values; on loading, the third becomes 1.
    old.u8(0).u8(0).u32(1).u8(0).u32(9).u16(1).u16(2).u16(5).u8(6).u8(7).u32(8);
    RankRequirementData fromOld;
    ASSERT_TRUE(fromCacheBytes(old.get(), fromOld));
    ASSERT_EQ(fromOld.rows.size(), 1u);
    EXPECT_EQ(fromOld.rows[0].values, (std::array<std::uint16_t, 3>{1, 2, 1}));
    EXPECT_EQ(fromOld.rows[0].aiBuildings, 5);
    EXPECT_EQ(fromOld.offset, 8u);
}

} // namespace
