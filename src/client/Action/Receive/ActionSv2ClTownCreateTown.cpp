#include "client/Action/Receive/ActionSv2ClTownCreateTown.h"

#include "client/Action/Receive/Reaction.h"
#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"

namespace Client {

namespace {

// A town was founded.
constexpr std::uint32_t kSignalTownFounded = 71;
constexpr std::uint32_t kSignalTownListChanged = 28;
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
    Reaction::signal(kSignalTownFounded, 0, -1, 0);
    Reaction::signal(kSignalTownListChanged, 0, -1, 0);
    if (resident() != nullptr) {
        if (UiProxyVideo* video = reaction.video()) {
            video->playEventSpeech(kSpeechTownFounded, 0);
        }
    }
}

} // namespace Client
