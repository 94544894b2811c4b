#include "app/CommandLine.h"
#include "app/CoreSession.h"
#include "app/RuleTables.h"
#include "database/RuleValues.h"
#include "database/TownMap/TownSiteSet.h"
#include "shared/Data/Files/DataMgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The program's start over a working folder with a town list of three towns and their maps, and
// two goods with a standard price, sea-map and upgrade figures, and a small navigation image: the
// tables give the game-state database its rule values and answer the ship figures themselves, and
// the sea map is built from the image.
TEST(RuleTablesTest, TheProgramBuildsTheTablesFromTheIniFilesAtStart)
{
    const fs::path folder = fs::temp_directory_path() / "merchant-ruletables";
    fs::remove_all(folder);
    fs::create_directories(folder / "ini");
    std::ofstream(folder / "ini" / "townlist.ini") << "[Data]\ntowns = 3\n";
    std::ofstream(folder / "ini" / "tradesystem.ini") << "[Standardpreise]\nWare2_SWP = 40\nWare19_SWP = 7\n";
    std::ofstream(folder / "ini" / "seamapdata.ini") << "[SeaMapMovement]\nSpeedFactor = 0.5\n[Ship]\nCrewmenAtGun = 4\n";
    std::ofstream(folder / "ini" / "research.ini") << "[ShipUpgrades]\nPricePerCent0 = 20\nPricePerCent1 = 35\n";
    for (const char* map : {"townmap00.ini", "townmap01.ini", "townmap02.ini"}) {
        std::ofstream(folder / "ini" / map) << "[TownMap]\nmarket0_pos0 = 1,0,1,1,0,0\n";
    }
    {
        // A 4 x 2 navigation image, bottom-up: two nodes that see each other across water.
        std::string bitmap(54, '\0');
        bitmap[0] = 'B';
        bitmap[1] = 'M';
        bitmap[18] = 4;
        bitmap[22] = 2;
        for (int pixel = 0; pixel < 8; ++pixel) {
            bitmap += (pixel == 0 || pixel == 7) ? std::string("\0\xff\0", 3) : std::string(3, '\0');
        }
        std::ofstream(folder / "ini" / "map.bmp", std::ios::binary) << bitmap;
    }
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    {
        App::CoreSession session(App::CommandLine::parse({}));
        ASSERT_TRUE(session.started());
        App::RuleTables::initialize();
        const Shared::DataMgr* tables = App::RuleTables::load(session, 20000);
        EXPECT_NE(tables, nullptr);
        if (tables != nullptr) {
            EXPECT_EQ(App::RuleTables::townCount(*tables), 3u);
            EXPECT_EQ(App::RuleTables::goodsCount(*tables), 2u);
        }
        EXPECT_EQ(App::RuleTables::seaNodeCount(), 2u);
        EXPECT_FALSE(fs::exists(folder / "ini" / "navmapdata.dat")) << "the built sea map stays in memory";
        EXPECT_EQ(Shared::DataMgr::instance()->initialTownOrder.size(), 3u);

        const Database::RuleValues& values = Database::RuleValues::current();
        EXPECT_EQ(&values, Shared::DataMgr::instance());
        EXPECT_EQ(values.townCount(), 3);
        EXPECT_EQ(values.standardPrice(2), 40);
        EXPECT_EQ(values.standardPrice(19), 7);
        EXPECT_EQ(values.standardPrice(20), 0);
        EXPECT_EQ(Database::TownSiteSet::siteCount(), 3u);

        const Shared::DataMgr& ship = *Shared::DataMgr::instance();
        EXPECT_EQ(ship.crewmenAtGun(), 4);
        EXPECT_FLOAT_EQ(ship.seaMapSpeedFactor(), 0.5f);
        EXPECT_EQ(ship.upgradeLevelCount(), 2u);
        EXPECT_EQ(ship.pricePerCent(1), 35u);
        EXPECT_EQ(ship.pricePerCent(2), 0u) << "beyond the table";
    }
    EXPECT_EQ(Shared::DataMgr::instance(), nullptr);
    EXPECT_EQ(Database::RuleValues::current().townCount(), 0) << "the released tables are no longer installed";
    fs::current_path(previous);
    fs::remove_all(folder);
}

} // namespace
