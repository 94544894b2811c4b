/*
 * Sets up one town and lets tests hang traders, offices, buildings and a guild on it through small
 * helpers. Tests hand the rule functions the tables, the town and, where costs or workplaces
 * matter, the double, whose public fields they change between calls to steer the answer. SetUp
 * goes from the base fixture through the tables and the world to the town, and TearDown undoes
 * this in the opposite order.
 */
#pragma once
// A town with its market, location part and mayor balance in a world, traders with offices and
// buildings there, rule tables of the test's own and a double of the construction-cost rules.
// The world is taken apart when the test ends.
#include "shared/SharedFixture.h"

#include "core/RefPtr.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCostRules.h"
#include "support/TestWorld.h"

#include <map>
#include <memory>
#include <vector>

namespace SharedTest {

// Fixed answers of the construction-cost rules.
class CostRulesDouble : public Shared::DbAccess::BuildingCostRules {
public:
    std::int32_t buildingCost(std::uint32_t, const Database::Town&) const override { return newBuilding; }
    std::int32_t upgradeBuildingCost(std::uint32_t, const Database::Town&) const override { return upgrade; }
    // Answers 0 for an office without an entry. The key is the address, so the entry must be made
    // for the very object the rules are given.
    std::uint32_t officeBuildingCount(const Database::Office& office, std::uint32_t) const override
    {
        const auto found = buildingsOf.find(&office);
        return found != buildingsOf.end() ? found->second : 0;
    }
    std::uint32_t buildingWorkplaces(const Database::Office&, std::uint32_t, std::uint32_t cap) const override
    {
        // The smaller of the two counts: a cap of 16 gives 16 with the default of 1000 workplaces,
        // and 4 once a test sets workplaces to 4.
        return cap < workplaces ? cap : workplaces;
    }
    std::uint32_t countDistinctLinks(const Database::Building&) const override { return links; }

    std::int32_t newBuilding = 1000;
    std::int32_t upgrade = 500;
    std::map<const Database::Office*, std::uint32_t> buildingsOf;
    std::uint32_t workplaces = 1000;
    std::uint32_t links = 1;
};

class TownRulesFixture : public SharedFixture {
protected:
    void SetUp() override
    {
        // The base fixture stands before the members of this one are made, and is taken down after
        // them.
        SharedFixture::SetUp();
        m_tables = Core::makeRef<Shared::DataMgr>();
        world = TestSupport::TestWorld().build();
        town = makeTown(2, 1);
    }
    void TearDown() override
    {
        town.reset();
        world.reset();
        m_tables.reset();
        SharedFixture::TearDown();
    }

    Shared::DataMgr& tables() { return *m_tables; }

    // The market and the mayor balance are needed by the tests: setCitizens writes to the one, the
    // church test to the other.
    Core::RefPtr<Database::Town> makeTown(std::uint8_t index, std::uint8_t region)
    {
        return TestSupport::TestWorld::addTown(*world, {.index = index,
                                                        .region = region,
                                                        .market = true,
                                                        .mayorBalance = true,
                                                        .listing = TestSupport::TownListing::Appended});
    }

    // A trader of the kind, listed nowhere; a human player gets player data with the wealth.
    Core::RefPtr<Database::Trader> makeTrader(std::uint32_t kind, std::uint64_t wealth = 0)
    {
        Core::RefPtr<Database::Trader> trader = TestSupport::TestWorld::addTrader(
            *world, {.kind = kind, .player = kind == Database::Trader::kHumanPlayer, .listed = false}, nullptr);
        // Wealth lives in the player data, so for a trader without it the argument has no effect.
        if (trader->playerData) {
            trader->playerData->setValueA(wealth);
        }
        return trader;
    }

    static Database::Office& makeOffice(Database::Trader& trader, Database::Town& place)
    {
        return TestSupport::TestWorld::addOffice(trader, place);
    }

    // Enters the building in the lists of both the office and its town, so office.town must be
    // set. It has no construction record and therefore counts as finished. Being appended, it is
    // reached as town->buildings.back() until the next one is made.
    Database::Building& makeBuilding(Database::Office& office, std::uint8_t type, std::uint8_t level = 0)
    {
        auto building = Core::makeRef<Database::Building>();
        building->type = type;
        building->setState(level);
        building->office = &office;
        building->town = office.town;
        office.buildings.push_back(building);
        office.town->buildings.push_back(building);
        return *building;
    }

    // Replaces a construction already there. A counter of 0 is not the same as no record: the
    // level rules take such a building as standing, while the depot guard count leaves it out.
    static void underConstruction(Database::Building& building, std::uint16_t work)
    {
        building.construction = Core::makeRef<Database::BuildingConstruction>();
        building.construction->setCounter(work);
    }

    // The local reference ends on return, so the town must have taken its own in attachGuild for
    // the result to stay valid.
    Database::Guild& makeGuild(Database::Town& place)
    {
        auto guild = Core::makeRef<Database::Guild>();
        guild->setTown(&place);
        place.attachGuild(guild.get());
        return *guild;
    }

    // The number of citizens is kept as the market's count value, not in the town itself.
    static void setCitizens(Database::Town& place, std::uint32_t citizens)
    {
        place.market()->setCountValue(citizens);
    }
    static void giveMoney(Database::Trader& trader, std::int32_t money)
    {
        // Passes the difference, because addMoney adds: from 300 to 1000 it hands over 700.
        trader.addMoney(money - trader.money(), 0);
    }

    Database::WorldOwner world;
    Core::RefPtr<Database::Town> town;
    CostRulesDouble costs;

private:
    Core::RefPtr<Shared::DataMgr> m_tables;
};

} // namespace SharedTest
