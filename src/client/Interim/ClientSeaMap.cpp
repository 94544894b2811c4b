#include "client/Interim/ClientSeaMap.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"
#include "database/Towns/Town.h"
#include "database/TownMap/TownSiteSet.h"

#include <cstdint>
#include <string>

namespace Client {

void ClientSeaMap::bind(Database::World* world, ClientContext* owner, std::size_t entryCount)
{
    Interim::logCall("ClientSeaMap::bind(" + std::to_string(entryCount) + ")");
    m_world = world;
    m_owner = owner;
}

void ClientSeaMap::clear()
{
    Interim::logCall("ClientSeaMap::clear");
    m_world = nullptr;
    m_owner = nullptr;
}

void ClientSeaMap::update() { Interim::logCall("ClientSeaMap::update"); }

void ClientSeaMap::step() { Interim::logCall("ClientSeaMap::step"); }

void ClientSeaMap::addTown(Database::Town* town)
{
    Interim::logCall("ClientSeaMap::addTown(" + Interim::idText(town) + ")");
}

// Stands for the land-route graph of the shared sea map.
void ClientSeaMap::rebuildLandRoutes(const Database::TownSiteSet& openHighways)
{
    std::string open;
    for (std::uint32_t w = 0; w < Database::TownSiteSet::kWordCount; ++w) {
        for (std::uint32_t bit = 0; bit < 32; ++bit) {
            if ((openHighways.word(w) >> bit & 1u) != 0) {
                open += (open.empty() ? "" : ", ") + std::to_string(w * 32 + bit);
            }
        }
    }
    Interim::logCall("ClientSeaMap::rebuildLandRoutes(" + open + ")");
}

} // namespace Client
