// The rule tables at start-up, over a working folder with the core running: which copy of
// "/ini/constdata.dat" serves, the generation in steps, and the fatal reports of broken data.
#include "core/Vfs/VfsFixture.h"

#include "core/Core.h"
#include "core/CoreInternals.h"
#include "core/CoreSingletons.h"
#include "core/IniDocument.h"
#include "core/StringDatabase.h"
#include "core/Messaging/ThreadSystemQueue.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "platform/kit/SingletonList.h"
#include "platform/os/Clock.h"
#include "platform/os/Fatal.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Data/Files/BinaryFileNodes.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/DataMgrHandle.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/Data/Files/TownListReader.h"
#include "shared/Map/NavMap.h"
#include "shared/SharedTypes.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using Shared::DataMgr;
using Shared::DataMgrHandle;

// Milliseconds. The clock is compared with this limit between two polls, so a load that makes no
// progress ends in a failed assertion and not in an endless loop. A single call that blocks is not
// cut short by it.
constexpr std::uint32_t kTimeoutMs = 10000;

// A working folder with rule-table sources, and the core started over it with the rule tables'
// singleton in the list.
class RuleTablesStartupTest : public ::testing::Test {
protected:
    // Swaps the process-wide singleton list for one built here. The core itself is not started
    // yet: the tests first write their files and then call start().
    void SetUp() override
    {
        // The load runs on the core's threads: a death test must start a process of its own.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The records already in the list are parked head first. Removing the head in the loop is
        // what moves the loop on, and what lets it end with an empty list.
        while (kit::SingletonRecord* r = kit::SingletonList::head()) {
            m_others.push_back(r);
            kit::SingletonList::remove(*r);
        }
        Core::registerCoreSingletons();
        kit::SingletonList::pushOnce(Serialization::TypeLibrary::singletonRecord());
        kit::SingletonList::pushOnce(DataMgr::singletonRecord());
    }
    void TearDown() override
    {
        // The shutdown comes before the list is emptied, so this test's records are still linked
        // while the core goes down.
        m_core.shutdown();
        while (kit::SingletonRecord* r = kit::SingletonList::head()) {
            kit::SingletonList::remove(*r);
        }
        // The records were parked head first, so they go back last one first: A, B, C is pushed as
        // C, B, A, which leaves A at the head again.
        for (auto it = m_others.rbegin(); it != m_others.rend(); ++it) {
            kit::SingletonList::push(**it);
        }
    }

    // Every source (the town list with the towns given, a town map each), but the ones skipped.
    void writeSources(std::uint32_t towns, const std::set<std::string>& skipped = {})
    {
        for (const char* path : DataMgrHandle::kSourcePaths) {
            // The source paths begin with a slash and the folder's names do not:
            // "/ini/townlist.ini" becomes "ini/townlist.ini". The names in the skipped set have to
            // be in this second form, or nothing is skipped.
            const std::string name = std::string(path).substr(1);
            if (skipped.contains(name)) {
                continue;
            }
            // A bare section header is enough for the sources without values of their own below.
            // It keeps the file from being empty, and an empty source counts as missing.
            std::string text = "[Data]\n";
            if (name == "ini/townlist.ini") {
                // The third number of Town1 is the one that the first test finds again as good 6
                // in the first production slot of town 1.
                text += "towns = " + std::to_string(towns) + "\nproduction_per_town = 1\nTown1 = 0,0,6\n";
            } else if (name == "ini/townpos.ini") {
                text = "[Stadt0]\nRegion = 3\nSymbolAsset = sym_zero\n";
            } else if (name == "ini/tradesystem.ini") {
                // The fraction is kept in hundredths: 0.2 for good 2 is read back as a consumption
                // of 20.
                text += "1Fass = 800\n[Warenverbrauch]\nWare2_Verbrauch = 0.2\n";
            } else if (name == "ini/buildings.ini") {
                text = "[Buildings]\nBLD_PROD_WOOD_0 = wood_hut\n";
            } else if (name == "ini/seamapdata.ini") {
                text = "[SeaMapMovement]\nRangeOfVision1 = 9\n";
            }
            m_folder.write(name, text);
        }
        // Town maps are numbered from 0 with two digits, so three towns give townmap00.ini to
        // townmap02.ini. Leaving one out by name is how a test makes the map of a single town
        // missing.
        for (std::uint32_t town = 0; town < towns; ++town) {
            const std::string name = Shared::IniValues::name("ini/townmap%02u.ini", town);
            if (!skipped.contains(name)) {
                m_folder.write(name, "[TownMap]\nmarket0_pos0 = 1,0,2,1,0,0\n");
            }
        }
    }

    // A stored cache of its own: five towns, the first in region 6.
    void writeStoredCache()
    {
        std::vector<std::uint8_t> bytes;
        {
            // Building the cache needs singletons before the core runs. They live in this block
            // alone and are gone before start() brings up the core; the document and the tables
            // are declared after them and so are destroyed first.
            TestSupport::FreshSingletons singletons;
            Core::IniDocument document;
            const std::string text = "[Data]\ntowns = 5\n";
            document.parse(text.size(), text.c_str());
            auto data = Core::makeRef<DataMgr>();
            Shared::TownListReader::readTownList(*data, Shared::IniValues(document));
            // Five towns and region 6 differ from what writeSources() gives, where town 0 has
            // region 3 and the tests ask for two towns. The number of towns and the region
            // therefore show which copy was served.
            data->towns[0].region = 6;
            bytes = data->saveCache();
        }
        // The string is built from a pair of iterators and not from a C string, so zero bytes
        // inside the cache are kept.
        m_folder.write("ini/constdata.dat", std::string(bytes.begin(), bytes.end()));
    }

    // Call this after the files are written: createBinaryFileNodes() ends the process if the
    // folder /ini is not there. The failed assertion inside leaves this method only, not the test
    // that called it.
    void start()
    {
        ASSERT_TRUE(m_core.startup(Core::Core::kMemoryModeFreeList, false));
        Shared::registerSharedTypes(*Serialization::TypeLibrary::instance());
        Shared::createBinaryFileNodes();
    }

    // Gives the core one turn and then delivers the messages queued for the calling thread. A load
    // that is polled without frames in between would not get its messages.
    static void frame()
    {
        Core::CoreInternals::instance()->tick();
        Core::ThreadSystemQueue::get()->dispatchAll();
    }

    // Runs the load step once per frame until it is done; the number of steps, 0 on a timeout.
    static int loadUntil(bool (*load)())
    {
        const std::uint32_t end = os::processClockMs() + kTimeoutMs;
        // Counting starts at 1, so a load that is done at the first call returns 1 and 0 is left
        // to mean a timeout. That is why callers assert a result above 0. No frame is run after
        // the successful call.
        for (int steps = 1; os::processClockMs() < end; ++steps) {
            if (load()) {
                return steps;
            }
            frame();
            os::sleepMs(1);
        }
        return 0;
    }
    static int loadTables() { return loadUntil(&DataMgr::load); }

    // Dereferences the instance without a check, so it may be used only with the core started. The
    // contents mean something once loadTables() has returned more than 0.
    static const DataMgr& tables() { return *DataMgr::instance(); }

    // The order of these members matters: the working folder is initialised from the path of the
    // folder above it, and the core, declared later, is destroyed before both.
    VfsTest::TempFolder m_folder;
    VfsTest::WorkingFolder m_working{m_folder.path()};
    Core::Core m_core;
    // Borrowed pointers: the records belong to whoever registered them and are only kept here to
    // be linked again in TearDown().
    std::vector<kit::SingletonRecord*> m_others;
};

TEST_F(RuleTablesStartupTest, WithEverySourceTheTablesComeFromTheIniFilesAndAStoredCacheIsShadowed)
{
    writeSources(2);
    writeStoredCache();
    start();
    EXPECT_TRUE(DataMgrHandle::allSourcesPresent());
    // More than two steps show that the tables were generated over several frames. The stored
    // cache lies in the folder as well, and its five towns must not appear.
    ASSERT_GT(loadTables(), 2);
    ASSERT_EQ(tables().towns.size(), 2u);
    EXPECT_EQ(tables().towns[0].region, 3u);
    EXPECT_STREQ(tables().towns[0].symbolAsset, "sym_zero");
    EXPECT_EQ(tables().towns[1].productionGoods[0], 6);
    EXPECT_EQ(tables().tradeSystem.barrelSize, 800);
    EXPECT_EQ(tables().tradeSystem.consumption[2], 20);
    EXPECT_STREQ(tables().buildings.variantAsset(0, 0, 0), "wood_hut");
    EXPECT_EQ(tables().seaMapMovement.rangeOfVision1, 9);
    // Done at once, without touching the file again.
    EXPECT_EQ(loadTables(), 1);
}

TEST_F(RuleTablesStartupTest, WithASourceMissingAStoredCacheIsLoadedWithoutARebuild)
{
    // One absent source is enough to make allSourcesPresent() false. The sources that remain
    // describe two towns, so the five towns below can come only from the stored file.
    writeSources(2, {"ini/highway.ini"});
    writeStoredCache();
    start();
    EXPECT_FALSE(DataMgrHandle::allSourcesPresent());
    ASSERT_GT(loadTables(), 0);
    ASSERT_EQ(tables().towns.size(), 5u);
    EXPECT_EQ(tables().towns[0].region, 6u);
}

TEST_F(RuleTablesStartupTest, WithASourceMissingAndNoStoredCacheTheCacheIsBuiltWithoutThatSource)
{
    writeSources(3, {"ini/tradesystem.ini"});
    start();
    ASSERT_GT(loadTables(), 0);
    ASSERT_EQ(tables().towns.size(), 3u);
    EXPECT_EQ(tables().tradeSystem.barrelSize, 0); // the constructor's value: not read
    // The cart has its construction goods although the trade source is absent, so this value does
    // not depend on the file. Goods are numbered 0 to 19 in these tests, which puts 20 just past
    // the last one.
    EXPECT_EQ(tables().tradeSystem.cart.constructionGoods[0], 20);
    EXPECT_STREQ(tables().buildings.variantAsset(0, 0, 0), "wood_hut");
}

TEST_F(RuleTablesStartupTest, AnEmptySourceCountsAsMissingInsteadOfHoldingTheBuildUp)
{
    writeSources(2);
    // writeSources() has already written usable text under both names, and these calls replace it
    // with empty files. The files exist, then, and it is their size that makes them count as
    // missing.
    m_folder.write("ini/buildings.ini", "");
    m_folder.write("ini/townpos.ini", "");
    start();
    ASSERT_GT(loadTables(), 0);
    ASSERT_EQ(tables().towns.size(), 2u);
    EXPECT_EQ(tables().towns[0].approachX, -1); // no details read
    EXPECT_STREQ(tables().buildings.variantAsset(0, 0, 0), "invalid");
}

TEST_F(RuleTablesStartupTest, TheGenerationRunsInStepsAndGivesNothingUntilTheBuildIsDone)
{
    writeSources(2);
    start();
    // The file is opened directly and not through DataMgr::load(), so that the test itself decides
    // when each generation step runs. The reference keeps the handle alive for the plain pointer
    // taken from it.
    const Core::RefPtr<Core::FsHandle> handle = Core::FsRoot::instance()->findNode("/ini/constdata.dat")->open();
    auto* generated = dynamic_cast<DataMgrHandle*>(handle.get());
    ASSERT_NE(generated, nullptr);

    std::vector<std::uint32_t> phases;
    Core::RefPtr<Core::Buffer> content;
    const std::uint32_t end = os::processClockMs() + kTimeoutMs;
    while (!content && os::processClockMs() < end) {
        content = generated->generateData();
        // The phase is noted after the call, so the list also holds the phase in which the content
        // was handed out.
        phases.push_back(generated->phase());
        frame();
        os::sleepMs(1);
    }
    ASSERT_TRUE(content);
    // Each phase is reached in order; phases 2 and 3 take one call each at least.
    EXPECT_TRUE(std::is_sorted(phases.begin(), phases.end()));
    // Equality of the sets asks for each of the four phases to be seen after some call. A call
    // that ran through two phases at once would leave a gap and fail here.
    EXPECT_EQ(std::set<std::uint32_t>(phases.begin(), phases.end()), (std::set<std::uint32_t>{1, 2, 3, 4}));
    ASSERT_GT(content->size(), 0u);
    EXPECT_EQ(content->data()[0], 3);

    auto same = Core::makeRef<DataMgr>();
    same->loadCache(reinterpret_cast<const std::uint8_t*>(content->data()), content->size(), "generated");
    EXPECT_EQ(same->towns.size(), 2u);
}

TEST_F(RuleTablesStartupTest, AMissingTownMapIsFatal)
{
    writeSources(3, {"ini/townmap02.ini"});
    start();
    // In the threadsafe style the child process runs the test again from its beginning up to this
    // statement, so it writes its own files and starts its own core. The exit code and the message
    // are both checked.
    EXPECT_EXIT(loadTables(), ::testing::ExitedWithCode(os::kFatalExitCode), "Missing townmap data for town 2");
}

TEST_F(RuleTablesStartupTest, AnEmptyTownMapIsAMissingOne)
{
    writeSources(2);
    m_folder.write("ini/townmap01.ini", "");
    start();
    EXPECT_EXIT(loadTables(), ::testing::ExitedWithCode(os::kFatalExitCode), "Missing townmap data for town 1");
}

TEST_F(RuleTablesStartupTest, ATownListWithoutTownsIsFatalInsteadOfRetriedForEver)
{
    // The town list itself is present and says "towns = 0", and the loop over the towns writes no
    // town map. The report therefore names the cache and not a missing source.
    writeSources(0);
    start();
    EXPECT_EXIT(loadTables(), ::testing::ExitedWithCode(os::kFatalExitCode), "/ini/constdata.dat holds no towns");
}

TEST_F(RuleTablesStartupTest, AMissingSourceOfAGeneratedCacheIsNamedInTheFatalReport)
{
    // The last two cases load the navigation map, so its record has to be in the list before
    // start() runs in the child process.
    kit::SingletonList::pushOnce(Shared::NavMap::singletonRecord());
    struct Case {
        const char* name;
        const char* source;  // under the working folder
        bool emptyInstead;   // written empty instead of left out
        bool navigationMap;  // the navigation map is loaded instead of the rule tables
        const char* report;
    };
    const Case cases[] = {
        {"no town list", "ini/townlist.ini", false, false,
         "/ini/townlist.ini is missing or empty: /ini/constdata.dat cannot be built"},
        {"an empty town list", "ini/townlist.ini", true, false, "/ini/townlist.ini is missing or empty"},
        {"no navigation image", "ini/map.bmp", false, true,
         "/ini/map.bmp is missing or empty: /ini/navmapdata.dat cannot be built"},
        {"an empty navigation image", "ini/map.bmp", true, true, "/ini/map.bmp is missing or empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole set-up stands inside the statement, so it happens in the child process alone.
        // The parent starts no core, and the next case begins from the same state. The report is
        // matched as a pattern that may occur anywhere in the error output.
        EXPECT_EXIT(
            {
                writeSources(2, {c.source});
                if (c.emptyInstead) {
                    m_folder.write(c.source, "");
                }
                start();
                if (c.navigationMap) {
                    loadUntil(&Shared::NavMap::load);
                } else {
                    loadUntil(&DataMgr::load);
                }
            },
            ::testing::ExitedWithCode(os::kFatalExitCode), c.report);
    }
}

// The world in data/ as the program loads it.
TEST_F(RuleTablesStartupTest, TheBundledWorldLoads)
{
    std::filesystem::copy(std::filesystem::path(MERCHANT_SOURCE_DIR) / "data" / "ini", m_folder.path() / "ini",
                          std::filesystem::copy_options::recursive);
    start();
    ASSERT_GT(loadTables(), 0);
    const DataMgr& data = tables();
    // An assertion and not an expectation, because the loops further down index per-town lists
    // with 24 towns.
    ASSERT_EQ(data.towns.size(), 24u);
    std::set<std::uint32_t> regions;
    for (const Shared::TownData& town : data.towns) {
        regions.insert(town.region);
        EXPECT_LT(town.productionGoods[3], 20) << "four production goods";
        EXPECT_GE(town.approachX, 0);
        EXPECT_LT(town.approachX, 1024);
        EXPECT_GE(town.approachY, 0);
        EXPECT_LT(town.approachY, 512);
        EXPECT_STRNE(town.terrainAsset, "defaultlevel");
    }
    // The set drops duplicates, so this says that regions 1 to 7 have at least one town each and
    // that no town lies in another region.
    EXPECT_EQ(regions, (std::set<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(std::count(data.initialTownOrder.begin(), data.initialTownOrder.end(), DataMgr::kNoTown), 0);
    for (std::uint32_t set = 2; set <= 7; ++set) {
        EXPECT_NE(data.startTown(set, 0), DataMgr::kNoTown) << "scenario set " << set - 1;
    }

    const Shared::TradeSystemData& trade = data.tradeSystem;
    EXPECT_EQ(trade.goodsFlags[14], Shared::TradeSystemData::kGoodRegional);
    EXPECT_EQ(trade.goodsFlags[19], Shared::TradeSystemData::kGoodImport);
    EXPECT_EQ(trade.goodsFlags[2], Shared::TradeSystemData::kGoodFarm);
    EXPECT_EQ(trade.rawGood(0, 13), 10);
    for (std::uint32_t type = 0; type < 50; ++type) {
        EXPECT_GT(trade.constructionCost(type)->money[0], 0) << "building type " << type;
    }
    for (const Shared::CostRecord& upgrade : trade.upgradeCosts) {
        EXPECT_NE(upgrade.goods[0], 20);
    }

    const Shared::BuildingData& buildings = data.buildings;
    for (std::uint32_t type = 0; type < 50; ++type) {
        // The variants of a type lie from its own start up to the start of the next type. Strictly
        // less means at least one variant per type; the last type, 49, is closed by entry 50.
        EXPECT_LT(buildings.variantStart[type], buildings.variantStart[type + 1]) << "variants of type " << type;
        EXPECT_NE(buildings.townType[type], 255) << type;
    }
    EXPECT_NE(buildings.variantAsset(0, 6, 0), buildings.variantAsset(0, 1, 0));
    EXPECT_EQ(buildings.decoFlags(5, 0), Shared::BuildingVariant::kPureDeco | Shared::BuildingVariant::kIceFloe);
    EXPECT_EQ(buildings.siteAsset[7], "site_6x4");

    ASSERT_EQ(data.shipTypes.size(), 5u);
    for (const Shared::ShipTypeData& type : data.shipTypes) {
        EXPECT_NE(type.riverValue, 0);
        EXPECT_GE(type.upgradeLevels, 1);
        // There is one section list for the ship without upgrades and one for each level: two
        // levels would need three section entries but only two capacity losses.
        EXPECT_EQ(type.sections.size(), type.upgradeLevels + 1u);
        EXPECT_EQ(type.capacityLosses.size(), type.upgradeLevels);
        EXPECT_GT(type.gunCount(0), 0);
        EXPECT_FALSE(type.sailTypes.empty());
        EXPECT_EQ(type.sailTypes.size(), type.sailTextures.size());
        EXPECT_NE(type.battleAsset, "invalid");
        EXPECT_EQ(type.materialGoods[0], 0) << "wood first";
    }
    EXPECT_EQ(data.seaBattle.maxGunPositions, 8) << "the fourth gun group of the largest types";

    for (std::uint32_t good = 0; good < 20; ++good) {
        EXPECT_GT(data.goodsPrices.standardPrice(good), 0) << "good " << good;
    }
    const Shared::GameRulesData& rules = data.gameRules;
    EXPECT_EQ(rules.gameSpeeds[0], 0u);
    EXPECT_EQ(rules.gameSpeeds[2], 10u);
    EXPECT_EQ(rules.stepLimit, 50u);
    EXPECT_EQ(rules.standardPayments.size(), 6u);
    EXPECT_FALSE(rules.science.empty());
    EXPECT_EQ(rules.scenarioOrder, (Shared::GameRulesData::ScenarioOrder{2, 3, 4, 5, 6, 7, 255, 255}));
    EXPECT_EQ(rules.officeAssetSp, Core::StringDatabase::instance()->intern("office_se"));

    const Shared::SeaBattleData& battle = data.seaBattle;
    EXPECT_EQ(battle.stepsPerSec, 20);
    EXPECT_EQ(battle.ammunition.size(), 3u);
    EXPECT_EQ(battle.hullDamage.size(), 3u);
    ASSERT_EQ(battle.sailDamage.size(), 4u);
    EXPECT_EQ(battle.sailDamage[3].condition, 0.0f);
    EXPECT_EQ(battle.cloudLayer, "clouds_battle");

    const Shared::SeaMapData& seaMap = data.seaMapMovement;
    EXPECT_EQ(seaMap.speedFactor, 0.1f);
    EXPECT_EQ(seaMap.stormAsset, "storm_cloud");
    EXPECT_EQ(seaMap.flotsamAssets[Shared::SeaMapData::Castaway], "flotsam_raft");
    EXPECT_LT(seaMap.sailMinAngles[0], seaMap.sailMaxAngles[0]);

    const Shared::LandRouteData& land = data.landRoutes;
    ASSERT_EQ(land.countryways.size(), 20u);
    ASSERT_EQ(land.routes.size(), 40u);
    for (std::size_t way = 0; way < land.countryways.size(); ++way) {
        // A way owns two neighbouring routes: way 3 has route 6 for one direction and route 7 for
        // the other. The second must hold the points of the first in reverse; with both ends
        // given, std::equal also fails on a different length.
        const auto& forward = land.routes[2 * way]->points();
        const auto& backward = land.routes[2 * way + 1]->points();
        EXPECT_GE(forward.size(), 2u) << "way " << way;
        EXPECT_TRUE(std::equal(forward.begin(), forward.end(), backward.rbegin(), backward.rend())) << "way " << way;
        EXPECT_LT(land.countryways[way].townB, 24) << "way " << way;
    }
    for (const auto& way : land.countryways) {
        // 255 stands for a way without a way town. The set has to hold the way towns that are
        // named and must not hold 255 itself.
        EXPECT_EQ(land.wayTownBits.contains(way.wayTown), way.wayTown != 255) << "way town " << int(way.wayTown);
    }
    EXPECT_EQ(data.upgradeTables.shipUpgrades.size(), 4u);
    EXPECT_GT(data.upgradeTables.townUpgradeCitizens[2], data.upgradeTables.townUpgradeCitizens[0]);

    const Shared::TownMapData& maps = data.townMaps;
    ASSERT_EQ(maps.predefPositions.size(), 24u * 12);
    // One more entry than towns: the entry after the last town closes its range, so start[town +
    // 1] can be read for town 23 too.
    ASSERT_EQ(maps.lockStart.size(), 25u);
    ASSERT_EQ(maps.anchorStart.size(), 25u);
    for (std::uint32_t town = 0; town < 24; ++town) {
        for (const std::uint32_t kind : {0u, 1u, 2u, 3u, 4u}) {
            EXPECT_GE(maps.spline(town, kind)->points().size(), 2u) << "town " << town << " kind " << kind;
        }
        EXPECT_GT(maps.spline(town, 12)->points().size(), 2u) << "town " << town;
        for (std::uint32_t wall = 0; wall < 4; ++wall) {
            // Four walls per town lie one after another: wall 2 of town 5 is entry 22. Two points
            // are the least that make a line.
            EXPECT_GE(maps.wallSplines[town * 4 + wall]->points().size(), 2u) << "town " << town;
            EXPECT_GE(maps.outerWallSplines[town * 4 + wall]->points().size(), 2u) << "town " << town;
        }
        EXPECT_FALSE(maps.predefLots[town].empty()) << "town " << town;
        EXPECT_GE(maps.quayWallSplines[town]->points().size(), 2u) << "town " << town;
        EXPECT_LT(maps.anchorStart[town], maps.anchorStart[town + 1]) << "town " << town;
        EXPECT_EQ(maps.lockStart[town + 1] - maps.lockStart[town], 1u) << "town " << town;
        EXPECT_FALSE(maps.decoObjects[town].empty()) << "town " << town;
        for (std::uint32_t kind = 0; kind < 4; ++kind) {
            EXPECT_FALSE(maps.siteObjects[town * 4 + kind].empty()) << "town " << town << " kind " << kind;
        }
        const auto townHall = maps.predefPosition(town, 23);
        const auto office = maps.predefPosition(town, 47);
        // Checked before the positions are dereferenced below. A coordinate of exactly 0 is taken
        // there as a position that was not filled in.
        ASSERT_TRUE(townHall && office);
        EXPECT_NE(townHall->x, 0.0f) << "town " << town;
        EXPECT_NE(office->x, 0.0f) << "town " << town;
    }

    ASSERT_EQ(data.rankRequirements.rows.size(), 10u);
    EXPECT_EQ(data.rankRequirements.rows[3].aiBuildings, 15) << "the key with the byte 0xE4";
    // A number of buildings beyond the table gives the last of the ten rows, index 9, and no index
    // past the end.
    EXPECT_EQ(data.rankRequirements.rowForBuildings(1000), 9u);
    EXPECT_EQ(data.regions.ports.size(), 12u);
    EXPECT_EQ(data.regions.ports[11].region, 5);
    for (const Shared::WeatherKind& kind : data.weatherKinds.kinds) {
        EXPECT_NE(kind.name, nullptr);
        EXPECT_GT(kind.fadeIn, 0.0f);
    }
    ASSERT_EQ(data.chronicle.entries.size(), 9u);
    EXPECT_TRUE(std::is_sorted(data.chronicle.entries.begin(), data.chronicle.entries.end(),
                               [](const auto& a, const auto& b) { return a.date < b.date; }));
    EXPECT_EQ(data.chronicle.entries[0].text, "ID_HISTORY_00");
    for (const Shared::CameraView& view : data.cameraViews.views) {
        EXPECT_GT(view.fov, 0.0f);
        EXPECT_LT(view.minPos.x, view.maxPos.x);
        EXPECT_GT(view.rotXMax, view.rotXMin);
    }

    // Every category is offered, and the names that the elder's measures start are all there.
    std::set<std::uint32_t> categories;
    for (const Shared::MissionData& mission : data.missions) {
        categories.insert(mission.category);
        // Compares addresses, which is why the loop takes the missions by reference. Two missions
        // under the same hash would make the lookup fail for one of them.
        EXPECT_EQ(data.missionByHash(mission.nameKey), &mission) << mission.name;
    }
    EXPECT_EQ(categories, (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    for (const char* name : {"GM00", "GM01", "GM04", "GM07", "GM08", "GM10", "GM11", "GM12", "GM13", "GM15", "GM16",
                             "GM17", "GM18", "GM21", "GM22"}) {
        EXPECT_NE(data.missionByName(name), nullptr) << name;
    }
    const Shared::TownBattleData& siege = data.townBattle;
    EXPECT_NE(siege.units[0].strength, 100) << "the key with the byte 0xE4";
    EXPECT_NE(siege.units[5].hitpoints, siege.units[0].hitpoints);
    EXPECT_NE(siege.troops[1].hp, 15);
    EXPECT_LT(siege.troops[1].speedPercent, siege.troops[0].speedPercent);

    // Generated, loaded and generated again: the same bytes.
    const std::vector<std::uint8_t> bytes = data.saveCache();
    auto again = Core::makeRef<DataMgr>();
    again->loadCache(bytes.data(), bytes.size(), DataMgr::kCachePath);
    // Finds a value that is written but not restored on loading. A field that is neither saved nor
    // loaded would go unnoticed by this comparison.
    EXPECT_EQ(again->saveCache(), bytes);
}

TEST_F(RuleTablesStartupTest, NoRuleTableFolderIsFatal)
{
    // The core is started by hand and not with start(), which would create the nodes outside the
    // death test and end the test process itself. No sources are written, so the folder /ini does
    // not exist.
    ASSERT_TRUE(m_core.startup(Core::Core::kMemoryModeFreeList, false));
    EXPECT_EXIT(Shared::createBinaryFileNodes(), ::testing::ExitedWithCode(os::kFatalExitCode), "folder /ini not found");
}

} // namespace
