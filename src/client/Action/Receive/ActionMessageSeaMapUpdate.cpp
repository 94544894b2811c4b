/*
 * Rebuilds the client's land routes from the world's third sites and then posts the update;
 * without a simulation or world it does neither.
 */
#include "client/Action/Receive/ActionMessageSeaMapUpdate.h"

#include "client/Action/Receive/Reaction.h"
#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "database/World/World.h"

namespace Client {

void ActionMessageSeaMapUpdate::execute(Shared::ActionContext&)
{
    Simulation* simulation = client() != nullptr ? client()->getSimulation() : nullptr;
    Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    if (world == nullptr) {
        return;
    }
    simulation->seaMap().rebuildLandRoutes(world->thirdSites());
    // Posted after the rebuild, so a listener that reads the routes finds the new ones.
    Reaction(client()).post<MessageSeaMapUpdate>(0, world);
}

} // namespace Client
