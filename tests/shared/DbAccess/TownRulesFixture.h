#pragma once
// A town with its market, location part and mayor balance in a world, traders with offices and
// buildings there, rule tables of the test's own and a double of the construction-cost rules.
// Every record made here is taken apart when the test ends.
#include "shared/SharedFixture.h"

#include "core/RefPtr.h"
#include "database/Building.h"
#include "database/BuildingConstruction.h"
#include "database/Guild.h"
#include "database/HideoutData.h"
#include "database/MayorBalance.h"
#include "database/Office.h"
#include "database/PlayerData.h"
#include "database/Teardown.h"
#include "database/Town.h"
#include "database/TradeContainer.h"
#include "database/Trader.h"
#include "database/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCostRules.h"
#include "support/ReplacedInstance.h"

#include <map>
#include <memory>
#include <vector>

namespace SharedTest {

// Fixed answers of the construction-cost rules.
class CostRulesDouble : public Shared::DbAccess::BuildingCostRules {
public:
    std::int32_t buildingCost(std::uint32_t, const Database::Town&) const override { return newBuilding; }
    std::int32_t upgradeBuildingCost(std::uint32_t, const Database::Town&) const override { return upgrade; }
    std::uint32_t officeBuildingCount(const Database::Office& office, std::uint32_t) const override
    {
        const auto found = buildingsOf.find(&office);
        return found != buildingsOf.end() ? found->second : 0;
    }
    std::uint32_t buildingWorkplaces(const Database::Office&, std::uint32_t, std::uint32_t cap) const override
    {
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
        SharedFixture::SetUp();
        m_tables = Core::makeRef<Shared::DataMgr>();
        m_replaced = std::make_unique<TestSupport::ReplacedInstance<Shared::DataMgr>>(m_tables.get());
        world = Core::makeRef<Database::World>();
        town = makeTown(2, 1);
    }
    void TearDown() override
    {
        for (const auto& root : m_roots) {
            Database::takeApart(root.get());
        }
        m_roots.clear();
        town.reset();
        world.reset();
        m_replaced.reset();
        m_tables.reset();
        SharedFixture::TearDown();
    }

    Shared::DataMgr& tables() { return *m_tables; }

    Core::RefPtr<Database::Town> makeTown(std::uint8_t index, std::uint8_t region)
    {
        auto made = Core::makeRef<Database::Town>();
        made->initialize(world.get(), Core::makeRef<Database::TradeContainer>().get(), index, region, 0,
                         Core::makeRef<Database::HideoutData>().get());
        made->setMayorBalance(Core::makeRef<Database::MayorBalance>().get());
        world->towns().push_back(made);
        m_roots.emplace_back(made.get());
        return made;
    }

    // A trader of the kind; a human player gets player data with the wealth.
    Core::RefPtr<Database::Trader> makeTrader(std::uint32_t kind, std::uint64_t wealth = 0)
    {
        auto trader = Core::makeRef<Database::Trader>();
        trader->kind = kind;
        trader->world = world.get();
        if (kind == Database::Trader::kHumanPlayer) {
            trader->playerData = Core::makeRef<Database::PlayerData>();
            trader->playerData->setValueA(wealth);
        }
        m_roots.emplace_back(trader.get());
        return trader;
    }

    Database::Office& makeOffice(Database::Trader& trader, Database::Town& place)
    {
        auto office = Core::makeRef<Database::Office>();
        office->initialize(&trader, &place, nullptr, nullptr);
        trader.offices.push_back(office);
        place.addOffice(office.get());
        return *office;
    }

    Database::Building& makeBuilding(Database::Office& office, std::uint8_t type, std::uint8_t level = 0)
    {
        auto building = Core::makeRef<Database::Building>();
        building->type = type;
        building->state = level;
        building->office = &office;
        building->town = office.town;
        office.buildings.push_back(building);
        office.town->buildings.push_back(building);
        return *building;
    }

    static void underConstruction(Database::Building& building, std::uint16_t work)
    {
        building.construction = Core::makeRef<Database::BuildingConstruction>();
        building.construction->counter = work;
    }

    Database::Guild& makeGuild(Database::Town& place)
    {
        auto guild = Core::makeRef<Database::Guild>();
        guild->setTown(&place);
        place.attachGuild(guild.get());
        return *guild;
    }

    static void setCitizens(Database::Town& place, std::uint32_t citizens)
    {
        place.market()->setCountValue(citizens);
    }
    static void giveMoney(Database::Trader& trader, std::int32_t money)
    {
        trader.addMoney(money - trader.money(), 0);
    }

    Core::RefPtr<Database::World> world;
    Core::RefPtr<Database::Town> town;
    CostRulesDouble costs;

private:
    Core::RefPtr<Shared::DataMgr> m_tables;
    std::unique_ptr<TestSupport::ReplacedInstance<Shared::DataMgr>> m_replaced;
    std::vector<Core::RefPtr<Core::ReferencedObject>> m_roots;
};

} // namespace SharedTest
