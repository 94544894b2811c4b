// The name generator: key counts per family with numbers running on across regions, convoy
// names found by probing, keys picked from seeds, and families without keys that name no one.
#include "shared/Names/NameMgr.h"

#include "core/RefPtr.h"
#include "l10n/L10nLib.h"
#include "l10n/Singleton.h"
#include "l10ncompile/TableSource.h"
#include "l10ncompile/TableWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <set>
#include <string>

namespace {

using Shared::NameMgr;

// The keys that a string table holds.
class NameKeys {
public:
    // Adds the keys numbered from up to from + count - 1. The format needs two %u, first the
    // region and then the number: region 1, from 10, count 5 gives RG1_10 to RG1_14. Returning the
    // object lets the calls be chained on a temporary.
    NameKeys& add(const char* format, std::uint32_t region, std::uint32_t from, std::uint32_t count)
    {
        for (std::uint32_t n = from; n < from + count; ++n) {
            char key[64];
            std::snprintf(key, sizeof(key), format, region, n);
            m_keys.insert(key);
        }
        return *this;
    }
    // The form for families without regions: the format has a single %u, and the numbers start at
    // 0.
    NameKeys& add(const char* format, std::uint32_t count)
    {
        for (std::uint32_t n = 0; n < count; ++n) {
            char key[64];
            std::snprintf(key, sizeof(key), format, n);
            m_keys.insert(key);
        }
        return *this;
    }

    // Lets a new NameMgr count its families by asking whether a key is in the set. The lambda
    // borrows the set through this, so it may run only while the NameKeys lives, which in these
    // tests is the statement that builds the names.
    Core::RefPtr<NameMgr> counted() const
    {
        auto names = Core::makeRef<NameMgr>();
        names->init([this](const char* key) { return m_keys.contains(key); });
        return names;
    }

private:
    std::set<std::string> m_keys;
};

TEST(NameMgrTest, FirstNamesAndSurnamesRunOnAcrossRegions)
{
    // Region 0 holds 0 to 9 and region 1 holds 10 to 14. Regions 2 to 4 have no keys and do not
    // move the number on, so region 5 starts at 15.
    const auto names = NameKeys()
                           .add("ID_NAME_PRENAME_RG%u_%u", 0, 0, 10)
                           .add("ID_NAME_PRENAME_RG%u_%u", 1, 10, 5)
                           .add("ID_NAME_PRENAME_RG%u_%u", 5, 15, 7)
                           .add("ID_NAME_NAME_RG%u_%u", 0, 0, 3)
                           .add("ID_NAME_NAME_RG%u_%u", 1, 0, 3) // not where region 1 starts
                           .counted();
    EXPECT_EQ(names->firstNameCount[0], 10);
    EXPECT_EQ(names->firstNameStart[1], 10);
    EXPECT_EQ(names->firstNameCount[1], 5);
    EXPECT_EQ(names->firstNameStart[5], 15);
    EXPECT_EQ(names->firstNameCount[5], 7);
    // Region 0 has three surnames, so region 1 is looked for at number 3. Its keys are 0 to 2, and
    // the count stays 0.
    EXPECT_EQ(names->surnameStart[1], 3);
    EXPECT_EQ(names->surnameCount[1], 0);

    EXPECT_EQ(names->firstNameKey({0, 0, 1}), "ID_NAME_PRENAME_RG1_10");
    // The seed is taken modulo the region's count and added to its start: 14 mod 5 = 4, and 10 + 4
    // = 14.
    EXPECT_EQ(names->firstNameKey({14, 0, 1}), "ID_NAME_PRENAME_RG1_14");
    EXPECT_EQ(names->firstNameKey({200, 0, 13}), "ID_NAME_PRENAME_RG5_19"); // region 5, 200 mod 7 = 4
    // Region 8 wraps round to region 0, and the surname seed gives 5 mod 3 = 2.
    EXPECT_EQ(names->surnameKey({0, 5, 8}), "ID_NAME_NAME_RG0_2");
}

TEST(NameMgrTest, ConvoyNamesAreFoundFromZeroToOnePastTheRegionBefore)
{
    const auto names = NameKeys()
                           .add("ID_NAME_CONVOY_RG%u_%u", 0, 0, 12) // ends at 12
                           .add("ID_NAME_CONVOY_RG%u_%u", 1, 3, 2)
                           .add("ID_NAME_CONVOY_RG%u_%u", 2, 7, 4) // beyond one past region 1's end (5): not found
                           .counted();
    EXPECT_EQ(names->convoyNameStart[0], 0);
    EXPECT_EQ(names->convoyNameCount[0], 12);
    // Probing for region 1 begins again at 0 and meets its first key at 3, although region 0 ends
    // at 12; keys 3 and 4 make the count 2.
    EXPECT_EQ(names->convoyNameStart[1], 3);
    EXPECT_EQ(names->convoyNameCount[1], 2);
    EXPECT_EQ(names->convoyNameCount[2], 0);
    // 7 mod 2 = 1, added to the start 3, gives 4.
    EXPECT_EQ(names->convoyNameKey(7, 1), "ID_NAME_CONVOY_RG1_4");
    // Unlike first names and surnames, convoy names do not wrap the region: 8 gives an empty key
    // although region 0 has twelve names.
    EXPECT_EQ(names->convoyNameKey(0, 8), "");
    EXPECT_EQ(names->convoyNameKey(0, 2), "");
}

TEST(NameMgrTest, FlatFamiliesCountFromZeroAndARegionOf255KeepsTheNextStart)
{
    const auto names = NameKeys()
                           .add("ID_NAME_PRENAME_FEMALE_%u", 3)
                           .add("ID_NAME_PRENAME_MALE_%u", 4)
                           .add("ID_NAME_PROFESSION_%u", 2)
                           .add("ID_NAME_PIRATE_%u", 300)
                           .add("ID_NAME_PRENAME_RG%u_%u", 0, 0, 260)
                           .counted();
    EXPECT_EQ(names->femaleFirstNameCount, 3);
    EXPECT_EQ(names->maleFirstNameCount, 4);
    EXPECT_EQ(names->professionCount, 2);
    // Counting stops at 255 although 300 keys exist, so the highest number picked is 254.
    EXPECT_EQ(names->pirateNameCount, 255);
    EXPECT_EQ(names->pirateNameKey(254), "ID_NAME_PIRATE_254");
    EXPECT_EQ(names->firstNameCount[0], 255);
    // Region 0 has 260 keys and its count also stops at 255. The start of region 1 then stays 0
    // instead of moving on to 255.
    EXPECT_EQ(names->firstNameStart[1], 0);
}

TEST(NameMgrTest, AFamilyWithoutKeysNamesNoOneAndCountingAgainForgetsTheOldCounts)
{
    const auto names = NameKeys().add("ID_NAME_PIRATE_%u", 2).add("ID_NAME_PRENAME_RG%u_%u", 0, 0, 2).counted();
    // Region 3 has a count of 0, which could not serve as a divisor for the seed; the answer is an
    // empty key.
    EXPECT_EQ(names->firstNameKey({5, 5, 3}), "");
    EXPECT_EQ(names->surnameKey({5, 5, 0}), "");
    EXPECT_EQ(names->convoyNameKey(5, 0), "");
    EXPECT_EQ(names->pirateNameKey(5), "ID_NAME_PIRATE_1");

    names->init([](const char*) { return false; });
    EXPECT_EQ(names->pirateNameKey(5), "");
    EXPECT_EQ(names->firstNameKey({5, 5, 0}), "");
    // The first count had left 2 here, after the two names of region 0, so a new count has to
    // clear the starts along with the counts.
    EXPECT_EQ(names->firstNameStart[1], 0);
}

// The shipped string tables, counted through the loaded table: every family has names, and
// every region's names are found where its numbers run on.
TEST(NameMgrTest, TheShippedTablesNameEveryFamily)
{
    for (const char* language : {"enus", "dede"}) {
        std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/locale/" + language + "/global.txt",
                         std::ios::binary);
        std::ostringstream source;
        source << in.rdbuf();
        const auto table = L10nCompile::writeWideTable(L10nCompile::parseTableSource(source.str()).entries);
        ASSERT_TRUE(table.errors.empty()) << language;
        // The string library is a singleton, so it is shut down before each language is loaded and
        // again at the end of the pass. That last call comes while the table's bytes still exist,
        // and it leaves no strings to later tests.
        NL10nIntern::shutdown();
        ASSERT_NE(NL10nIntern::CL10nLib::instance().loadMemory(table.bytes.data(), table.bytes.size()), nullptr);

        auto names = Core::makeRef<NameMgr>();
        // Without an argument, init looks for the keys in the string table just loaded.
        names->init();
        for (std::size_t region = 0; region < NameMgr::kRegions; ++region) {
            EXPECT_GT(names->firstNameCount[region], 0) << language << " region " << region;
            EXPECT_GT(names->surnameCount[region], 0) << language << " region " << region;
            EXPECT_GT(names->convoyNameCount[region], 0) << language << " region " << region;
        }
        EXPECT_GT(names->femaleFirstNameCount, 0);
        EXPECT_GT(names->maleFirstNameCount, 0);
        EXPECT_GT(names->professionCount, 0);
        EXPECT_GT(names->pirateNameCount, 0);
        // Seed 0 picks the first name of a region, so the number 28 is where region 7 starts in
        // both languages.
        EXPECT_EQ(names->firstNameKey({0, 0, 7}), "ID_NAME_PRENAME_RG7_28");
        NL10nIntern::shutdown();
    }
}

} // namespace
