// The obstacle assets and the hideout sites: how the lists are scanned from the ini files, and
// their elements in the rule-table cache.
#include "shared/SharedFixture.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/HideoutSite.h"
#include "shared/Data/Files/ObstacleAsset.h"

#include <string>
#include <vector>

namespace {

using Shared::HideoutSite;
using Shared::ObstacleAsset;

class ObstacleHideoutDataTest : public SharedTest::SharedFixture {
protected:
    // Reduces the list to its asset names, so that a failed comparison prints readable strings.
    static std::vector<std::string> assets(const std::vector<ObstacleAsset>& list)
    {
        std::vector<std::string> names;
        for (const ObstacleAsset& entry : list) {
            names.push_back(entry.asset);
        }
        return names;
    }
};

TEST_F(ObstacleHideoutDataTest, ObstaclesRepeatTheLastAssetNamed)
{
    // Sections 02 and 04 are missing and 03 names no asset, so all three repeat B. C from section
    // 05 is carried on to section 99, which fills the list to 100 entries.
    const auto abc = assets(ObstacleAsset::read(
        ini("[Obstacle00]\nAsset = A\n[Obstacle01]\nAsset = B\n[Obstacle03]\nOther = x\n[Obstacle05]\nAsset = C\n")));
    ASSERT_EQ(abc.size(), 100u);
    EXPECT_EQ(std::vector<std::string>(abc.begin(), abc.begin() + 7),
              (std::vector<std::string>{"A", "B", "B", "B", "B", "C", "C"}));
    EXPECT_EQ(abc[99], "C");

    const auto late = assets(ObstacleAsset::read(ini("[Obstacle10]\nAsset = rock\n[Obstacle12]\nAsset = reef\n")));
    // The list begins at the first section that names an asset, so an index is not a section
    // number: sections 10 to 99 give 90 entries, and index 2 is section 12.
    ASSERT_EQ(late.size(), 90u);
    EXPECT_EQ(late[0], "rock");
    EXPECT_EQ(late[1], "rock");
    EXPECT_EQ(late[2], "reef");
    // Section 100 lies beyond the list.
    EXPECT_TRUE(ObstacleAsset::read(ini("[Obstacle05]\nSize = 3\n[Obstacle100]\nAsset = far\n")).empty());
}

TEST_F(ObstacleHideoutDataTest, HideoutSitesEndAtTheFirstGap)
{
    // Hideout5 is missing, so Hideout6 is not reached. A missing MapPosY becomes 0 and a missing
    // SymbolAsset "invalid".
    const auto sites = HideoutSite::read(ini("[Hideout0]\nMapPosX = 10\nMapPosY = 20\nSymbolAsset = cove\n"
                                             "[Hideout1]\nMapPosX = 0x30\n"
                                             "[Hideout2]\nMapPosX = 70000\nMapPosY = -5\n"
                                             "[Hideout3]\nMapPosX = 1\n[Hideout4]\nMapPosX = 2\n"
                                             "[Hideout6]\nMapPosX = 6\n"));
    ASSERT_EQ(sites.size(), 5u);
    EXPECT_EQ(sites[0], (HideoutSite{10, 20, "cove"}));
    EXPECT_EQ(sites[1], (HideoutSite{48, 0, "invalid"}));
    // Positions keep their low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(sites[2], (HideoutSite{static_cast<std::int16_t>(70000 - 65536), -5, "invalid"}));

    struct Case {
        const char* text;
        std::size_t sites;
    };
    // A site needs a usable MapPosX. The value -1 ends the list like a missing key, even where
    // MapPosY is given, and so does 2147483648, which is one more than a signed 32-bit number
    // holds. Numbering starts at 0.
    const Case cases[] = {
        {"[Hideout0]\nMapPosX = 1\n[Hideout1]\nMapPosX = -1\n[Hideout2]\nMapPosX = 3\n", 1},
        {"[Hideout0]\nMapPosX = 1\n[Hideout1]\nMapPosY = 9\n[Hideout2]\nMapPosX = 3\n", 1},
        {"[Hideout0]\nMapPosX = 2147483648\n", 0},
        {"[Hideout1]\nMapPosX = 1\n", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HideoutSite::read(ini(c.text)).size(), c.sites) << c.text;
    }
}

TEST_F(ObstacleHideoutDataTest, CacheElementsAndTheirDefaults)
{
    EXPECT_EQ(cacheBytes(ObstacleAsset{"ab"}), (std::vector<std::uint8_t>{0, 0, 3, 0, 0, 0, 'a', 'b', 0}));
    // The position is stored as two 16-bit numbers, low byte first, so -2 is FE FF. The name's
    // length counts its closing zero.
    EXPECT_EQ(cacheBytes(HideoutSite{-2, 7, "s"}),
              (std::vector<std::uint8_t>{0, 0, 0xFE, 0xFF, 7, 0, 0, 2, 0, 0, 0, 's', 0}));

    // An empty name is stored without bytes and reads back as the element's default.
    ObstacleAsset obstacle;
    ASSERT_TRUE(fromCacheBytes(cacheBytes(ObstacleAsset{""}), obstacle));
    EXPECT_EQ(obstacle.asset, "invalid");
    HideoutSite site;
    ASSERT_TRUE(fromCacheBytes(cacheBytes(HideoutSite{3, 4, ""}), site));
    // The default name of a site is empty; "invalid" is put in only when the ini file is read.
    EXPECT_EQ(site, (HideoutSite{3, 4, ""}));

    auto data = Core::makeRef<Shared::DataMgr>();
    data->towns.resize(1);
    // Gives two entries, for sections 98 and 99.
    data->obstacleAssets = ObstacleAsset::read(ini("[Obstacle98]\nAsset = wreck\n"));
    data->hideoutSites = HideoutSite::read(ini("[Hideout0]\nMapPosX = 5\nMapPosY = 6\nSymbolAsset = den\n"));
    const std::vector<std::uint8_t> bytes = data->saveCache();
    auto loaded = Core::makeRef<Shared::DataMgr>();
    loaded->loadCache(bytes.data(), bytes.size(), "/ini/constdata.dat");
    EXPECT_EQ(loaded->obstacleAssets, data->obstacleAssets);
    EXPECT_EQ(loaded->hideoutSites, data->hideoutSites);
    // Saving the loaded data again must give the same bytes, which also covers the members not
    // compared above.
    EXPECT_EQ(loaded->saveCache(), bytes);
}

} // namespace
