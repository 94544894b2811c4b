// The cache form of the rule tables: its version byte, its determinism, the members each version
// holds, the registered type, and the fatal reports on damaged or townless caches.
#include "SharedFixture.h"

#include "core/RefPtr.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/os/Fatal.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/Fields.h"
#include "services/serialization/ObjectBytes.h"
#include "services/serialization/TypeInfo.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/ShipTypeReader.h"
#include "shared/Data/Files/TownListReader.h"
#include "shared/SharedTypes.h"
#include "support/Bytes.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using Shared::DataMgr;
using TestSupport::Bytes;

// The samples are built anew at each call, so two of them share no object, and equal caches can
// come only from equal contents. A cache that loadCache rejects ends the process, which is why the
// tests pass bad bytes to loaded() inside EXPECT_EXIT: that runs the call in a child process and
// matches the report it leaves.
class DataMgrCacheTest : public SharedTest::SharedFixture {
protected:
    // The town list is read before the town details because its count of 3 makes the towns that
    // the section [Stadt1] then fills in.
    Core::RefPtr<DataMgr> sample()
    {
        auto data = Core::makeRef<DataMgr>();
        // Two goods per town fill two of the five production slots of town 0. The way from town 0
        // to town 2 gives town 0 a neighbour, and its last number makes town 1 a way town without
        // giving it neighbours.
        Shared::TownListReader::readTownList(*data, ini("[Data]\ntowns = 3\nproduction_per_town = 2\nTown0 = 0,0,4,9\n"
                                                        "[Initial]\nList = 2,0,1\nScenario2 = 1,2\n"
                                                        "[Countrytowns]\ncountryway01 = 0,2,0,0,1\n"));
        Shared::TownListReader::readTownDetails(*data, ini("[Stadt1]\nSymbolAsset = sym\nAmFluss = 1\n"));
        data->tradeSystem.read(ini("[Warenverbrauch]\nWare3_Verbrauch = 0.5\n"));
        data->buildings.read(ini("[Buildings]\nBLD_PROD_WOOD_0 = wood\n[Construction]\nSite = s\n"));
        return data;
    }

    // The sample with every table this program reads.
    Core::RefPtr<DataMgr> fullSample()
    {
        Core::RefPtr<DataMgr> data = sample();
        Shared::ShipTypeReader::readShipTypes(*data, ini("[Ship04]\nFluss = 1\nAusbau = 1\nGun2Pos0 = 1,1,1\n"
                                                         "SailType0 = 1\nSailTrans0 = sail\nBattleAsset = cog\n"));
        data->goodsPrices.read(ini("[Standardpreise]\nWare6_SWP = 66\n"));
        data->gameRules.read(ini("[GameSpeed]\nStepLimit = 9\n[Autosave]\nFilename = auto\n"));
        data->seaBattle.read(ini("[AmmoData]\nVmax_0 = 100\nAsset_0 = ball\n"));
        data->cameraViews.read(ini("[TownView]\nFov = 70\n"));
        data->rankRequirements.read(ini("[Rank]\nRequirements0 = 500\nOffset = 2\n"));
        data->weatherKinds.read(ini("[Rain]\nName = rain\n"));
        data->regions.read(ini("[Expedition00]\nRegion = 1\nXPos = 44\n"));
        data->chronicle.read(ini("[entry0]\nDatum = 1, 1, 1350\nText = founded\n"));
        data->townBattle.read(ini("[Global]\nTorHp = 33\n[Kanone]\nHitpoints = 90\n"));
        Shared::MissionData::readAll(data->missions, ini("[Mission0]\nName = GM00\n[Mission1]\nName = GM01\n"));
        // The missions are read straight into their vector, so the index by name has to be rebuilt
        // after them.
        data->rebuildMissionIndex();
        return data;
    }

    // The bytes come from memory. The path is just the name that the fatal reports carry, and the
    // tests below look for it in the text.
    static Core::RefPtr<DataMgr> loaded(const std::vector<std::uint8_t>& bytes)
    {
        auto data = Core::makeRef<DataMgr>();
        data->loadCache(bytes.data(), bytes.size(), "/ini/constdata.dat");
        return data;
    }

    // The cache of a version: the version byte and the members it holds.
    static std::vector<std::uint8_t> asVersion(const DataMgr& data, std::uint8_t version)
    {
        std::vector<std::uint8_t> bytes;
        kit::ArrayStreamWriter stream(bytes);
        Serialization::BinaryOutArchive archive(stream);
        // The version byte and the field list must get the same number, since the loader chooses
        // the members to read by that byte.
        archive.saveScalar(version);
        Serialization::FieldWriter writer(archive);
        DataMgr::fields(data, writer, version);
        return bytes;
    }
};

TEST_F(DataMgrCacheTest, VersionThreeFirstAndTheSameTablesGiveTheSameBytes)
{
    // Each sample() call builds its own tables, so equal bytes here show that nothing such as an
    // address or unset memory reaches the cache.
    const std::vector<std::uint8_t> bytes = sample()->saveCache();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(sample()->saveCache(), bytes);

    const Core::RefPtr<DataMgr> data = loaded(bytes);
    // Saving what was loaded must give the same bytes again. This covers members that have no
    // check of their own below.
    EXPECT_EQ(data->saveCache(), bytes);
    ASSERT_EQ(data->towns.size(), 3u);
    EXPECT_EQ(data->towns[0].productionGoods[1], 9);
    EXPECT_EQ(data->towns[1].symbolAsset, intern("sym"));
    EXPECT_EQ(data->towns[1].townFlags, Shared::TownData::kFlagRiver | Shared::TownData::kFlagWayTown);
    // The set is eight words of 32 bits, indexed by town number. Town 2 as the neighbour is bit 2
    // of the first word, so that word is 4 and the other seven are 0.
    EXPECT_EQ(data->towns[0].landNeighbours.words(), (std::array<std::uint32_t, 8>{1u << 2}));
    EXPECT_FALSE(data->towns[0].landNeighbours.isEmpty());
    EXPECT_TRUE(data->towns[1].landNeighbours.isEmpty());
    EXPECT_EQ(data->initialTownOrder, (std::vector<std::uint8_t>{2, 0, 1}));
    EXPECT_EQ(data->startTown(3, 1), 2);
    // The consumption is kept in hundredths: 0.5 in the ini text becomes 50.
    EXPECT_EQ(data->tradeSystem.consumption[3], 50);
    EXPECT_EQ(data->buildings.variantAsset(0, 5, 0), intern("wood"));
    EXPECT_EQ(data->buildings.siteAsset[7], "s");

    const std::vector<std::uint8_t> full = fullSample()->saveCache();
    EXPECT_EQ(fullSample()->saveCache(), full);
    const Core::RefPtr<DataMgr> all = loaded(full);
    EXPECT_EQ(all->saveCache(), full);
    ASSERT_NE(all->shipType(0), nullptr);
    EXPECT_EQ(all->shipType(0)->battleAsset, "cog");
    // The one line Gun2Pos0 gives a gun count of 2 but a single gun position, so the two numbers
    // must not be mixed up.
    EXPECT_EQ(all->shipType(0)->gunCount(2), 2);
    EXPECT_EQ(all->seaBattle.maxGunPositions, 1);
    EXPECT_EQ(all->standardPrice(6), 66);
    EXPECT_EQ(all->gameRules.stepLimit, 9u);
    EXPECT_EQ(all->gameRules.autosaveName, intern("auto"));
    EXPECT_EQ(all->seaBattle.ammunition.at(0).asset, "ball");
    EXPECT_EQ(all->cameraViews.views[1].fov, 70.0f);
    EXPECT_EQ(all->rankRequirements.rows.at(0).requirement, 500u);
    EXPECT_EQ(all->rankRequirements.offset, 2u);
    EXPECT_EQ(all->weatherKinds.kinds[5].name, intern("rain"));
    EXPECT_EQ(all->regions.ports.at(0).posX, 44);
    EXPECT_EQ(all->chronicle.entries.at(0).text, "founded");
    EXPECT_EQ(all->townBattle.gateHp, 33);
    EXPECT_EQ(all->townBattle.units[5].hitpoints, 90);
    ASSERT_EQ(all->missions.size(), 2u);
    // loaded() does not rebuild the index itself, so finding a mission by name shows that
    // loadCache leaves the lookup ready. The address check makes sure that it leads into the
    // loaded object's own vector.
    EXPECT_EQ(all->missionByName("GM01"), &all->missions[1]);
}

TEST_F(DataMgrCacheTest, TheCacheBeginsWithTheShipTypesAndTheTowns)
{
    const std::vector<std::uint8_t> bytes = sample()->saveCache();
    // The expected bytes are written by hand, so a change of order, width or layout byte shows
    // here even if saving and loading still agree with each other. The head is 48 bytes: 1 for the
    // version, 5 for the ship types, 6 up to the first town's layout, 5 + 17 + 5 for the positions
    // and 9 for the goods.
    Bytes head;
    head.u8(3);                  // DataMgr version
    head.u8(0).u32(0);           // no ship types
    head.u8(0).u32(3).u8(1);     // three towns, the first of layout 1
    head.u8(0).u16(0).u16(0);    // its approach cell
    head.u8(0).u32(0).u32(0).u32(0).u32(0); // symbol position
    head.u8(0).u16(0).u16(0);    // minimap position
    // Five slots are stored whatever production_per_town says. Goods 4 and 9 come from the ini
    // text, and the three unused slots hold 255.
    head.u32(5).raw({4, 9, 255, 255, 255});
    // The size is checked first because the next comparison copies that many bytes from the front
    // of the cache.
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head.size())),
              head.get());
}

TEST_F(DataMgrCacheTest, ATownOfLayoutZeroHasNoNeighbours)
{
    const Core::RefPtr<DataMgr> data = sample();
    // Town 0 is written alone to learn how many bytes its element takes inside the cache.
    std::vector<std::uint8_t> town;
    {
        kit::ArrayStreamWriter stream(town);
        Serialization::BinaryOutArchive archive(stream);
        Serialization::FieldWriter(archive).field(data->towns[0]);
    }
    // The neighbours take 37 bytes: a layout byte, the count 8 in four bytes and eight words of
    // four bytes.
    const std::vector<std::uint8_t> neighbours = Bytes().u8(0).u32(8).u32(1u << 2).u32(0).u32(0).u32(0).u32(0).u32(0)
                                                     .u32(0).u32(0).get();
    // Comparing from the back proves that the neighbours are the last member of a town, so cutting
    // the tail of the element removes them and nothing else.
    ASSERT_TRUE(std::equal(neighbours.rbegin(), neighbours.rend(), town.rbegin()));

    // The first town's element, its layout byte made 0 and its neighbours cut.
    std::vector<std::uint8_t> bytes = data->saveCache();
    const std::size_t start = 1 + 5 + 5; // version, no ship types, the town count
    // The element starts at byte 11, and the 1 found there confirms the offset before the bytes
    // are changed.
    ASSERT_EQ(bytes[start], 1);
    bytes[start] = 0;
    const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(start + town.size());
    bytes.erase(end - static_cast<std::ptrdiff_t>(neighbours.size()), end);

    const Core::RefPtr<DataMgr> old = loaded(bytes);
    // A missing member is left at its empty value. The layout is stored per element, so town 0 of
    // layout 0 stands beside two towns of layout 1. Their values are right only if the loader took
    // exactly the shorter element and did not eat into the next.
    EXPECT_TRUE(old->towns[0].landNeighbours.isEmpty());
    EXPECT_EQ(old->towns[0].landNeighbours.words(), (std::array<std::uint32_t, 8>{}));
    EXPECT_EQ(old->towns[0].productionGoods, data->towns[0].productionGoods);
    EXPECT_EQ(old->towns[1].townFlags, data->towns[1].townFlags);
    EXPECT_EQ(old->towns[2].landNeighbours.words(), data->towns[2].landNeighbours.words());
}

TEST_F(DataMgrCacheTest, OlderVersionsLackTheLaterMembers)
{
    const Core::RefPtr<DataMgr> data = sample();
    // The set must hold something in the sample, or finding it empty after loading version 2 would
    // prove nothing.
    ASSERT_NE(data->scenarioTownSets[1], 0u);
    const std::vector<std::uint8_t> current = data->saveCache();
    const std::vector<std::uint8_t> two = asVersion(*data, 2);
    // Version 2 is 52 bytes shorter: 4 for the count and 48 for the masks.
    EXPECT_EQ(two.size(), current.size() - (4 + 6 * 8)); // the six masks and their count
    const Core::RefPtr<DataMgr> fromTwo = loaded(two);
    EXPECT_EQ(fromTwo->scenarioTownSets, (std::array<std::uint64_t, 6>{}));
    EXPECT_EQ(fromTwo->towns.size(), 3u);
    EXPECT_EQ(loaded(asVersion(*data, 0))->initialTownOrder, data->initialTownOrder);

    const Core::RefPtr<DataMgr> full = fullSample();
    // The chronicle is present from version 1 on, while the ports are already in version 0.
    // Loading the same full tables as 0 and as 1 pins down that border.
    const Core::RefPtr<DataMgr> fromZero = loaded(asVersion(*full, 0));
    EXPECT_TRUE(fromZero->chronicle.entries.empty());
    EXPECT_EQ(fromZero->regions.ports.size(), 1u);
    EXPECT_EQ(loaded(asVersion(*full, 1))->chronicle.entries.size(), 1u);
}

TEST_F(DataMgrCacheTest, TheRegisteredTypeHasTheCacheBody)
{
    // The type must be registered before the object is written and read back by its type below.
    Shared::registerSharedTypes(*Serialization::TypeLibrary::instance());
    const Core::RefPtr<DataMgr> data = sample();
    std::vector<std::uint8_t> object;
    Serialization::saveObjectToBytes(object, data.get());
    const std::vector<std::uint8_t> cache = data->saveCache();
    // Only the length of these bytes is used: 4 + 1 + 4 = 9. The version stands here, so the
    // object's body has no version byte of its own, which explains the - 1 in the size and the + 1
    // where the cache is compared.
    const Bytes reference =
        Bytes().u32(Serialization::TypeLibrary::keyOf("DataMgr")).u8(3).u32(0x31000001);
    ASSERT_EQ(object.size(), reference.size() + cache.size() - 1);
    EXPECT_EQ(std::vector<std::uint8_t>(object.begin() + static_cast<std::ptrdiff_t>(reference.size()), object.end()),
              std::vector<std::uint8_t>(cache.begin() + 1, cache.end()));

    Core::RefPtr<DataMgr> read;
    ASSERT_TRUE(Serialization::loadCheckedObjectFromBytes(object.data(), static_cast<int>(object.size()), read).ok());
    EXPECT_EQ(read->saveCache(), cache);
}

TEST_F(DataMgrCacheTest, DamagedNewerOrTownlessCachesAreFatal)
{
    const std::vector<std::uint8_t> bytes = sample()->saveCache();

    std::vector<std::uint8_t> sevenSets = bytes;
    // The masks end the cache, so their count lies 48 + 4 bytes before its end. Its low byte
    // becomes 7 and eight more bytes are appended, so the data is long enough and the count alone
    // is wrong for an array of six.
    sevenSets[sevenSets.size() - 6 * 8 - 4] = 7;
    sevenSets.insert(sevenSets.end(), 8, 0);
    EXPECT_EXIT(loaded(sevenSets), ::testing::ExitedWithCode(os::kFatalExitCode),
                "/ini/constdata.dat is damaged: .* at byte");

    // Forty bytes end inside the first town: its goods count starts at byte 39, so one of its four
    // bytes is left.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 40);
    EXPECT_EXIT(loaded(cut), ::testing::ExitedWithCode(os::kFatalExitCode), "constdata.dat is damaged");

    std::vector<std::uint8_t> newer = bytes;
    newer[0] = 4;
    EXPECT_EXIT(loaded(newer), ::testing::ExitedWithCode(os::kFatalExitCode), "rule-table version 4");

    // This cache is well formed but has no towns, so it gets its own report. A cache of no bytes
    // lacks even the version and counts as damaged.
    const std::vector<std::uint8_t> empty = Core::makeRef<DataMgr>()->saveCache();
    EXPECT_EXIT(loaded(empty), ::testing::ExitedWithCode(os::kFatalExitCode), "constdata.dat holds no towns");
    EXPECT_EXIT(loaded({}), ::testing::ExitedWithCode(os::kFatalExitCode), "constdata.dat is damaged");

    auto many = Core::makeRef<DataMgr>();
    // 256 is the first count beyond the limit of 255.
    many->towns.resize(256);
    EXPECT_EXIT(loaded(many->saveCache()), ::testing::ExitedWithCode(os::kFatalExitCode), "holds 256 towns; at most 255");
}

// A stored cache whose first business cost is of layout 0 (one money value c for c, 2c and 3c):
// a c whose 3c leaves 32 bits is damage, reported with the file's name and the byte.
TEST_F(DataMgrCacheTest, ALayoutZeroCostBeyondThirtyTwoBitsIsDamage)
{
    Core::RefPtr<DataMgr> data = sample();
    // Four unusual values make this record easy to find in the cache by search, with no need to
    // know its offset.
    data->tradeSystem.businessCosts[0].money = {0x5A5A0001, 0x5A5A0002, 0x5A5A0003, 0x5A5A0004};
    const std::vector<std::uint8_t> bytes = data->saveCache();
    const std::vector<std::uint8_t> layoutOne =
        Bytes().u8(1).u32(4).u32(0x5A5A0001).u32(0x5A5A0002).u32(0x5A5A0003).u32(0x5A5A0004);
    const auto at = std::search(bytes.begin(), bytes.end(), layoutOne.begin(), layoutOne.end());
    ASSERT_NE(at, bytes.end());
    // The 21 bytes of the layout 1 record are replaced by 5 bytes, a layout byte 0 and c. The
    // bytes before and after are kept, so the rest must still load.
    const auto withLayoutZero = [&](std::int32_t c) {
        std::vector<std::uint8_t> cache(bytes.begin(), at);
        const std::vector<std::uint8_t> zero = Bytes().u8(0).u32(static_cast<std::uint32_t>(c));
        cache.insert(cache.end(), zero.begin(), zero.end());
        cache.insert(cache.end(), at + static_cast<std::ptrdiff_t>(layoutOne.size()), bytes.end());
        return cache;
    };

    EXPECT_EQ(loaded(withLayoutZero(1000))->tradeSystem.businessCosts[0].money,
              (std::array<std::int32_t, 4>{1000, 2000, 3000, 0}));
    // This is the lowest c that fits: three times it is -2147483646, two above the smallest 32-bit
    // value.
    EXPECT_EQ(loaded(withLayoutZero(-715827882))->tradeSystem.businessCosts[0].money,
              (std::array<std::int32_t, 4>{-715827882, -1431655764, -2147483646, 0}));
    // 3 x 715827883 = 2147483649 is just too large, and its negative just too small. For
    // 2147483647 the product cut to 32 bits would be 2147483645, which looks valid, so the check
    // has to be made on the wider product.
    for (const std::int32_t c : {715827883, -715827883, 2147483647}) {
        SCOPED_TRACE(c);
        EXPECT_EXIT(loaded(withLayoutZero(c)), ::testing::ExitedWithCode(os::kFatalExitCode),
                    "/ini/constdata.dat is damaged: .* at byte");
    }
}

} // namespace
