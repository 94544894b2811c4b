// The mission table: sections up to the first gap, names that fall back on the one before,
// category words, the index by name hash (later names win) and the cache form of member 16.
#include "SharedFixture.h"

#include "core/HashTypeName.h"
#include "core/RefPtr.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/MissionData.h"
#include "support/Bytes.h"

#include <algorithm>
#include <cstring>

namespace {

using Shared::DataMgr;
using Shared::MissionData;

class MissionDataTest : public SharedTest::SharedFixture {
protected:
    // Builds a fresh table from ini text. The text goes straight into the missions list, so the
    // index is rebuilt afterwards; missionByName and missionByHash search that index.
    Core::RefPtr<DataMgr> table(const std::string& text)
    {
        auto data = Core::makeRef<DataMgr>();
        MissionData::readAll(data->missions, ini(text));
        data->rebuildMissionIndex();
        return data;
    }
};

TEST_F(MissionDataTest, SectionsEndAtTheFirstGapOrSectionWithoutAName)
{
    // There is no Mission5, so reading stops after sections 0 to 4: the list has five entries, and
    // the complete section Mission6 never becomes a mission.
    const auto data = table("[Mission0]\nName = A0\n[Mission1]\nName = A1\n[Mission2]\nName = A2\n"
                            "[Mission3]\nName = A3\n[Mission4]\nName = A4\n[Mission6]\nName = A6\n");
    ASSERT_EQ(data->missions.size(), 5u);
    EXPECT_EQ(data->missions[4].name, intern("A4"));
    EXPECT_EQ(data->missionByName("A6"), nullptr);

    // A section with other keys but no Name ends the list just as a missing one does, so Mission2
    // is lost as well and one mission remains.
    EXPECT_EQ(table("[Mission0]\nName = A0\n[Mission1]\nLogic = L\n[Mission2]\nName = A2\n")->missions.size(), 1u);
    // Numbering has to start at 0; without Mission0 the list stays empty.
    EXPECT_TRUE(table("[Mission1]\nName = A1\n")->missions.empty());
}

TEST_F(MissionDataTest, EachNameFallsBackOnTheOneBeforeIt)
{
    // The chain runs from name to logic, setup, text and at last category. In Mission2 logic falls
    // back on X, but the given Setup breaks the chain, so text becomes S. In Mission3 the name
    // itself runs through the whole chain and is recognised as a category word.
    const auto data = table("[Mission0]\nName = TM00\n"
                            "[Mission1]\nName = GM04\nLogic = GM00\nMinRank = 3\n"
                            "[Mission2]\nName = X\nSetup = S\nCategory = MCAT_GUILD\nMaxCount = 0x10\n"
                            "[Mission3]\nName = MCAT_TREASURE\n"
                            "[Mission4]\nName = Y\nText = MCAT_SOVEREIGN\nIdleTime = 40\n");
    ASSERT_EQ(data->missions.size(), 5u);
    const MissionData& only = data->missions[0];
    EXPECT_EQ(only.name, intern("TM00"));
    EXPECT_EQ(only.logic, intern("TM00"));
    EXPECT_EQ(only.setup, intern("TM00"));
    EXPECT_EQ(only.text, intern("TM00"));
    // TM00 reaches the category comparison as the text name, and since it is not a category word
    // the mission has none.
    EXPECT_EQ(only.category, MissionData::kNoCategory);
    // Missing durations, idle time and maximum count become 1, while a missing minimum rank
    // becomes 0.
    EXPECT_EQ(only.displayDuration, 1u);
    EXPECT_EQ(only.missionDuration, 1u);
    EXPECT_EQ(only.idleTime, 1u);
    EXPECT_EQ(only.maxCount, 1u);
    EXPECT_EQ(only.minRank, 0u);
    // The key is the hash of the four characters alone, without the closing zero.
    EXPECT_EQ(only.nameKey, Serialization::hashTypeName("TM00", 4));

    EXPECT_EQ(data->missions[1].logic, intern("GM00"));
    EXPECT_EQ(data->missions[1].setup, intern("GM00"));
    EXPECT_EQ(data->missions[1].text, intern("GM00"));
    EXPECT_EQ(data->missions[1].minRank, 3u);
    EXPECT_EQ(data->missions[2].logic, intern("X"));
    EXPECT_EQ(data->missions[2].text, intern("S"));
    EXPECT_EQ(data->missions[2].category, MissionData::kGuild);
    // Numbers may be written in hexadecimal: 0x10 is 16.
    EXPECT_EQ(data->missions[2].maxCount, 16u);
    // Without "Category" the text name is compared.
    EXPECT_EQ(data->missions[3].category, MissionData::kTreasure);
    EXPECT_EQ(data->missions[4].category, MissionData::kSovereign);
    EXPECT_EQ(data->missions[4].idleTime, 40u);
}

TEST_F(MissionDataTest, CategoryWordsAreCaseSensitive)
{
    // The last three cases differ from a known word by case, by a trailing blank or by being
    // empty; each gives 6, so words are neither trimmed nor folded.
    const struct {
        const char* word;
        std::uint32_t category;
    } cases[] = {
        {"MCAT_TAVERN", 0}, {"MCAT_TOWNHALL", 1}, {"MCAT_GUILD", 2},     {"MCAT_SOVEREIGN", 3}, {"MCAT_CAMPAIGN", 4},
        {"MCAT_TREASURE", 5}, {"mcat_guild", 6},  {"MCAT_GUILD ", 6},     {"", 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MissionData::categoryOf(c.word), c.category) << c.word;
    }
}

TEST_F(MissionDataTest, TheIndexFindsByNameOrHashAndKeepsTheLaterOfTwoEqualNames)
{
    auto data = table("[Mission0]\nName = GM01\nMinRank = 1\n[Mission1]\nName = GM02\n"
                      "[Mission2]\nName = GM01\nMinRank = 2\n");
    ASSERT_EQ(data->missions.size(), 3u);
    const MissionData* found = data->missionByName("GM01");
    ASSERT_NE(found, nullptr);
    // Addresses are compared, not contents: the lookup hands out a pointer into the missions list,
    // so changing the size of the list can leave such a pointer dangling.
    EXPECT_EQ(found, &data->missions[2]);
    EXPECT_EQ(found, data->missionByHash(DataMgr::missionNameHash("GM01")));
    EXPECT_EQ(data->missionByName("GM02"), &data->missions[1]);
    EXPECT_EQ(data->missionByName("GM03"), nullptr);
    EXPECT_EQ(data->missionByHash(0), nullptr);

    // The index is rebuilt from fresh hashes, not from the stored keys.
    data->missions[1].nameKey = 7;
    data->rebuildMissionIndex();
    EXPECT_EQ(data->missionByName("GM02"), &data->missions[1]);
    // Had the rebuild trusted the stored key, this lookup would return the second mission.
    EXPECT_EQ(data->missionByHash(7), nullptr);
}

TEST_F(MissionDataTest, TheCacheFormOfOneMission)
{
    // The numeric members all get different values, so two members written in the wrong order
    // would change the bytes.
    MissionData mission;
    mission.name = intern("AB");
    mission.nameKey = 0x01020304;
    mission.category = 2;
    mission.logic = intern("L");
    mission.setup = intern("");
    mission.text = intern("T");
    mission.displayDuration = 5;
    mission.missionDuration = 6;
    mission.idleTime = 7;
    mission.maxCount = 8;
    mission.minRank = 9;
    const std::vector<std::uint8_t> bytes = cacheBytes(mission);
    TestSupport::Bytes expected;
    expected.u8(0);
    // A name is a zero byte, a 32-bit length that counts the closing zero, the characters and that
    // zero. "AB" therefore has length 3.
    expected.u8(0).u32(3).u8('A').u8('B').u8(0);
    expected.u32(0x01020304).u32(2);
    expected.u8(0).u32(2).u8('L').u8(0);
    // An empty name is still stored with its closing zero, so its length is 1 and not 0.
    expected.u8(0).u32(1).u8(0);
    expected.u8(0).u32(2).u8('T').u8(0);
    expected.u32(5).u32(6).u32(7).u32(8).u32(9);
    EXPECT_EQ(bytes, expected.get());

    MissionData read;
    ASSERT_TRUE(fromCacheBytes(bytes, read));
    EXPECT_EQ(read.name, intern("AB"));
    EXPECT_EQ(read.setup, intern(""));
    EXPECT_EQ(read.minRank, 9u);
}

} // namespace

namespace {

TEST_F(MissionDataTest, TheCacheHoldsTheListBehindTwoZeroBytesAndTheLoadRebuildsTheIndex)
{
    // Both missions share one name, so the lookup after the load shows whether the rebuilt index
    // again prefers the later one.
    auto data = table("[Mission0]\nName = GM00\n[Mission1]\nName = GM00\nMinRank = 4\n");
    const std::vector<std::uint8_t> bytes = data->saveCache();
    TestSupport::Bytes list;
    // Two zero bytes, the count 2, then the start of the first mission, whose name has length 5
    // with its closing zero. Only this beginning is searched for, because the lists before it
    // decide its position in the cache.
    list.u8(0).u8(0).u32(2).u8(0).u8(0).u32(5).text("GM00").u8(0);
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), list.get().begin(), list.get().end()), bytes.end());

    auto copy = Core::makeRef<DataMgr>();
    kit::MemoryStreamReader stream(bytes.data(), bytes.size());
    Serialization::BinaryInArchive archive(stream, Serialization::ReadMode::Checked);
    // The first byte of the cache is taken off by hand, because DataMgr::fields is called directly
    // here and starts behind it.
    archive.loadScalar<std::uint8_t>();
    Serialization::FieldReader reader(archive);
    DataMgr::fields(*copy, reader, DataMgr::kTypeVersion);
    ASSERT_FALSE(archive.failed());
    ASSERT_EQ(copy->missions.size(), 2u);
    // rebuildMissionIndex is not called on the copy, so this lookup works only if reading the
    // fields built the index, and it must point into the copy's own list.
    EXPECT_EQ(copy->missionByName("GM00"), &copy->missions[1]);
    EXPECT_EQ(copy->missionByName("GM00")->minRank, 4u);
}

} // namespace
