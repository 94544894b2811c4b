/*
 * Ties a shared sea-map model to the client's copy of the world and passes steps, new towns and
 * open highways on to it. setMaps must come before bind, since the model is built there from the
 * stored rules and navigation map. Calls are logged whether or not a model exists; without one
 * they change nothing on the map.
 */
#include "client/Interim/ClientSeaMap.h"

#include "client/Interim/CallLog.h"
#include "client/Interim/RecordText.h"
#include "database/Towns/Town.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/World/World.h"
#include "shared/Map/SeaMap.h"

#include <cstdint>
#include <string>

namespace Client {

ClientSeaMap::ClientSeaMap() = default;

ClientSeaMap::~ClientSeaMap()
{
    // The model lets go of the world before it is destroyed with the members.
    if (m_model) {
        m_model->attachWorld(nullptr);
    }
}

void ClientSeaMap::setMaps(const Shared::DataMgr* rules, const Shared::NavMap* navMap)
{
    m_rules = rules;
    m_navMap = navMap;
}

void ClientSeaMap::bind(Database::World* world, ClientContext* owner, std::size_t entryCount)
{
    Interim::logCall("ClientSeaMap::bind(" + std::to_string(entryCount) + ")");
    // Binding again discards the old model, detached first, so nothing indexed from the previous
    // world carries over.
    if (m_model) {
        m_model->attachWorld(nullptr);
        m_model.reset();
    }
    m_world = world;
    m_owner = owner;
    // A null world or missing rule tables leaves the map without a model, though world() and
    // owner() still answer.
    if (world != nullptr && m_rules != nullptr) {
        m_model = std::make_unique<Shared::SeaMap>(*m_rules, m_navMap);
        m_model->attachWorld(world, Shared::SeaMapPlacement::AsCopied);
    }
}

void ClientSeaMap::clear()
{
    Interim::logCall("ClientSeaMap::clear");
    if (m_model) {
        m_model->attachWorld(nullptr);
        m_model.reset();
    }
    // The rules and navigation map stay, so a later bind can build a model without another
    // setMaps.
    m_world = nullptr;
    m_owner = nullptr;
}

void ClientSeaMap::update() { Interim::logCall("ClientSeaMap::update"); }

void ClientSeaMap::step()
{
    Interim::logCall("ClientSeaMap::step");
    if (m_model) {
        m_model->stepCopy();
    }
}

void ClientSeaMap::addTown(Database::Town* town)
{
    Interim::logCall("ClientSeaMap::addTown(" + Interim::idText(town) + ")");
    if (m_model && town != nullptr) {
        m_model->addTown(*town);
    }
}

// Stands for the land-route graph of the shared sea map.
void ClientSeaMap::rebuildLandRoutes(const Database::TownSiteSet& openHighways)
{
    std::string open;
    for (std::uint32_t w = 0; w < Database::TownSiteSet::kWordCount; ++w) {
        for (std::uint32_t bit = 0; bit < 32; ++bit) {
            // Bit 3 of word 1 is site 1 * 32 + 3 = 35; the log lists the sites in ascending order.
            if ((openHighways.word(w) >> bit & 1u) != 0) {
                open += (open.empty() ? "" : ", ") + std::to_string(w * 32 + bit);
            }
        }
    }
    Interim::logCall("ClientSeaMap::rebuildLandRoutes(" + open + ")");
    if (m_model) {
        m_model->landRoutes().rebuild(openHighways);
    }
}

} // namespace Client
