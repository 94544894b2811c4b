/*
 * Lets the shared step create the town and only then asks for it; without a town or a client
 * nothing more happens. The sea map and the town list take the town before the two signals go out,
 * so listeners find it in both.
 */
#include "client/Action/Receive/ActionSv2ClTownCreateTown.h"

#include "client/Action/Receive/Reaction.h"
#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"

namespace Client {

namespace {

// The speech of a town founded by a trader.
constexpr std::uint32_t kSpeechTownFounded = 9;

} // namespace

void ActionSv2ClTownCreateTown::execute(Shared::ActionContext& context)
{
    Shared::DbActionTownCreateTown::execute(context);
    Database::Town* town = this->town();
    if (client() == nullptr || town == nullptr) {
        return;
    }
    const Reaction reaction(client());
    if (Simulation* simulation = client()->getSimulation()) {
        simulation->seaMap().addTown(town);
    }
    if (UiProxySet* proxies = reaction.proxies()) {
        proxies->townList().addTown(town);
    }
    reaction.signal(GuiSignalId::TownSites, 0, -1, 0);
    reaction.signal(GuiSignalId::Towns, 0, -1, 0);
    // The speech needs a resident; a town created without one is added and signalled silently.
    if (resident() != nullptr) {
        if (UiProxyVideo* video = reaction.video()) {
            video->playEventSpeech(kSpeechTownFounded, 0);
        }
    }
}

} // namespace Client
