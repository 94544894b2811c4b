/*
 * Reaches through the client to its asset database, its simulation's rules and its observed town,
 * testing the pointers on the way so that a missing step gives an empty result and not a crash.
 */
#include "client/View/Object/ObjectLookups.h"

#include "client/ClientData.h"
#include "client/Ui/Observation.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "components/Asset/AssetDatabase.h"

namespace Client::ObjectLookup {

Core::RefPtr<Components::Asset> lookUpAsset(ClientData* client, const char* name)
{
    Components::AssetDatabase* assets = client != nullptr ? client->getAssetDatabase() : nullptr;
    return assets != nullptr && name != nullptr ? assets->asset(name) : Core::RefPtr<Components::Asset>{};
}

const Shared::DataMgr* rulesOf(ClientData* client)
{
    const Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->rules() : nullptr;
}

std::uint32_t currentRegion(ClientData* client)
{
    StateMgr* state = client != nullptr ? client->getStateMgr() : nullptr;
    const Database::Town* town = state != nullptr ? state->observation().town() : nullptr;
    // 0 therefore stands for no client, no state manager or no town alike.
    return town != nullptr ? town->region : 0u;
}

} // namespace Client::ObjectLookup
