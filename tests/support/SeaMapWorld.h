#pragma once
// What a sea map works on, for one test: rule tables with the sea-map values (installed as the
// rule values of the records), an open-water navigation map drawn from text ('.' water, 'N' a node, anything
// else land), which the test hands to its sea maps and contexts, and a world whose towns, traders
// and convoys the test adds, in its owner.
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/RuleValues.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/NavMapCreator.h"
#include "shared/Map/PixelImage.h"

#include <string>
#include <vector>

namespace TestSupport {

class SeaMapWorld {
public:
    explicit SeaMapWorld(const std::vector<std::string>& rows, std::uint8_t townCount = 8)
    {
        m_tables->towns.resize(townCount);
        m_tables->shipTypes.resize(1);
        m_tables->shipTypes[0].speedMax = 20;
        m_tables->seaMapMovement.speedFactor = 0.1f;
        m_tables->seaMapMovement.rangeOfVision1 = 8;
        m_previousRules = Database::RuleValues::install(m_tables.get());
        draw(*m_map, rows);
    }

    // Builds the navigation map from text: '.' water, 'N' a node, anything else land.
    static void draw(Shared::NavMapCreator& map, const std::vector<std::string>& rows)
    {
        Shared::PixelImage image;
        image.width = static_cast<std::uint16_t>(rows.empty() ? 0 : rows[0].size());
        image.height = static_cast<std::uint16_t>(rows.size());
        for (const std::string& row : rows) {
            for (const char cell : row) {
                image.pixels.push_back(cell == '.'   ? Shared::NavMapCreator::kWaterBlack
                                       : cell == 'N' ? Shared::NavMapCreator::kNodeGreen
                                                     : 0x808080u);
            }
        }
        map.buildFromImage(image);
    }

    // An open sea of the size with a node in each corner.
    static std::vector<std::string> openSea(std::size_t width, std::size_t height)
    {
        std::vector<std::string> rows(height, std::string(width, '.'));
        rows.front().front() = rows.front().back() = rows.back().front() = rows.back().back() = 'N';
        return rows;
    }

    ~SeaMapWorld()
    {
        world.reset(); // before the map its movers stand on
        Database::RuleValues::install(m_previousRules);
    }
    SeaMapWorld(const SeaMapWorld&) = delete;
    SeaMapWorld& operator=(const SeaMapWorld&) = delete;

    Shared::DataMgr& tables() { return *m_tables; }
    Shared::NavMapCreator& navMap() { return *m_map; }

    // A town of the world with a data part (listed in the world's location data), at the cell.
    Database::Town& addTown(Database::SeaMapCell cell)
    {
        auto town = Core::makeRef<Database::Town>();
        const auto index = static_cast<std::uint8_t>(m_towns.size());
        town->initialize(world.get(), nullptr, index, 0, 0, Core::makeRef<Database::HideoutData>().get());
        town->mapNode.setPosition(cell.x, cell.y, cell);
        world->towns().push_back(town);
        world->locationData().push_back(town->dataPart);
        m_towns.push_back(town);
        return *town;
    }

    // Listed in the world: a pirate in the pirates' list of its kind, any other in the traders.
    Database::Trader& addTrader(std::uint32_t kind = Database::Trader::kHumanPlayer)
    {
        auto trader = Core::makeRef<Database::Trader>();
        trader->initialize(m_towns.empty() ? nullptr : m_towns.front().get(), kind, {}, nullptr);
        trader->world = world.get();
        m_traders.push_back(trader);
        if (kind >= Database::Trader::kFirstPirateKind && kind <= Database::Trader::kLastPirateKind) {
            world->pirates().traders[kind - Database::Trader::kFirstPirateKind].push_back(trader);
        } else {
            world->traders().push_back(trader);
        }
        return *trader;
    }

    // A convoy of the trader lying in the town (listed there), or at sea at the cell with state 7.
    Database::Convoy& addConvoy(Database::Trader& owner, Database::Town* town, Database::SeaMapCell cell = {0, 0})
    {
        auto convoy = Core::makeRef<Database::Convoy>();
        convoy->initialize(&owner, nullptr, 0);
        owner.convoys.push_back(convoy);
        if (town != nullptr) {
            convoy->setLocation(town);
            town->dataPart->convoys.push_back(convoy);
            convoy->mover().setPosition(town->mapNode.x(), town->mapNode.y(), town->mapNode.cell());
        } else {
            convoy->setMode(7);
            convoy->mover().setPosition(cell.x, cell.y, cell);
        }
        return *convoy;
    }

    Database::Trek& addTrek(Database::Trader& owner, Database::Town* town, Database::SeaMapCell cell = {0, 0})
    {
        auto trek = Core::makeRef<Database::Trek>();
        trek->initialize(&owner, 1, town, nullptr, 0);
        if (town == nullptr) {
            trek->mover().setPosition(cell.x, cell.y, cell);
        }
        return *trek;
    }

    const std::vector<Core::RefPtr<Database::Town>>& towns() const { return m_towns; }
    const std::vector<Core::RefPtr<Database::Trader>>& traders() const { return m_traders; }

    Database::WorldOwner world{Core::makeRef<Database::World>()};

private:
    Core::RefPtr<Shared::DataMgr> m_tables = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Shared::NavMapCreator> m_map = Core::makeRef<Shared::NavMapCreator>();
    const Database::RuleValues* m_previousRules = nullptr;
    std::vector<Core::RefPtr<Database::Town>> m_towns;
    std::vector<Core::RefPtr<Database::Trader>> m_traders;
};

} // namespace TestSupport
