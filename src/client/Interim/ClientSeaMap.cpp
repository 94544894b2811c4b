#include "client/Interim/ClientSeaMap.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"
#include "database/Towns/Town.h"

#include <string>

namespace Client {

void ClientSeaMap::bind(Database::World* world, ClientData* owner, std::size_t entryCount)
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

} // namespace Client
