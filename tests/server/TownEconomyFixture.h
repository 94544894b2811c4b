#pragma once
// A server over rule tables the test writes, with a small world: town 0 with a market, town 1
// without one; a town merchant (trader kind 1, office 0) and a player (trader kind 5, office 1),
// both with an office and its storage in town 0.
#include "ServerFixture.h"

#include "core/RefPtr.h"
#include "database/DatabaseTypes.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/Simulation.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <cstdint>

namespace ServerTest {

class TownEconomyFixture : public ServerFixture {
protected:
    static constexpr std::uint32_t kNow = 100000;

    TownEconomyFixture() { Database::registerDatabaseTypes(m_singletons.library()); }
    ~TownEconomyFixture() override
    {
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    Database::World& start()
    {
        m_plan.time(kNow);
        m_plan.town({.market = true}).town({});
        m_plan.trader({.kind = Database::Trader::kComputerMerchant, .home = 0}).office(0, 0);
        m_plan.trader({.kind = Database::Trader::kHumanPlayer, .home = 0, .player = true}).office(1, 0);
        for (std::size_t o = 0; o < 2; ++o) {
            m_plan.officeAt(o).storage = Core::makeRef<Database::LimitedContainer>();
        }
        m_server.simulation().setWorldCreator(
            [this](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return m_plan.build(); });
        m_server.simulation().createWorld(kNow, {});
        m_server.eventQueue().clear();
        return *m_server.simulation().world();
    }

public:
    // Open to the set-up steps of the tests' case tables.
    Database::World& world() { return *m_server.simulation().world(); }
    Database::Town& town(std::size_t i = 0) { return *world().towns().at(i); }
    Database::TradeContainer& market() { return *town().market(); }
    Database::Office& merchantOffice() { return *town().offices.at(0); }
    Database::Office& playerOffice() { return *town().offices.at(1); }

    // A building of town 0, of the office when one is given.
    Database::Building& addBuilding(std::uint8_t type, Database::Office* office = nullptr, std::uint8_t state = 0,
                                    std::uint8_t renters = 0)
    {
        Database::Building& building = TestSupport::TestWorld::addBuilding(town(), office, type, {});
        building.setState(state);
        building.setRenter(renters);
        return building;
    }
    // A construction site on the building with days of work left (0: the work is done).
    static Database::BuildingConstruction& underConstruction(Database::Building& building, std::uint16_t days)
    {
        building.construction = Database::BuildingConstruction::create();
        building.construction->building = &building;
        building.construction->town = building.town;
        building.construction->setCounter(days);
        return *building.construction;
    }

protected:
    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_plan;
};

} // namespace ServerTest
