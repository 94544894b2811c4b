/*
 * Applies a convoy's arrival to the client's database first, then lets the client react to it. The
 * shared step runs even when there is no client or town, while the reaction needs both. For a
 * convoy of the local player the town's counter, the GUI signals, the sound and the convoy row
 * follow. The update posted at the end goes out for convoys of others too, as long as the town is
 * the current one.
 */
#include "client/Action/Receive/ActionConvoyIntoPort.h"

#include "client/Action/Receive/Reaction.h"
#include "client/Action/Receive/TownConvoyCounter.h"
#include "client/GuiSignals.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"

namespace Client {

namespace {

constexpr const char* kSelectedArrives = "vl/gui/signal/selectedConvoyTownEnter";
constexpr const char* kConvoyArrives = "vl/gui/signal/convoyTownEnter";
// Convoys of this kind (the kind they were created with) arrive without a sound.
constexpr std::uint32_t kSilentKind = 3;
constexpr std::uint32_t kConvoyArrived = 0;
constexpr std::uint32_t kConvoyArrivedValue = 1;

} // namespace

void ActionConvoyIntoPort::execute(Shared::ActionContext& context)
{
    Shared::DbActionConvoyIntoPort::execute(context);
    Database::Town* town = this->town();
    if (client() == nullptr || town == nullptr) {
        return;
    }
    const Reaction reaction(client());
    Database::Convoy* convoy = this->convoy();
    if (reaction.isLocal(convoy)) {
        // Tested before the increment below: only the step from 0 to 1 signals presence, and a
        // second convoy, going from 1 to 2, does not.
        if (town->playerConvoys == 0) {
            reaction.signal(GuiSignalId::TownPresence, PresenceSignal::kArrived, Reaction::idOf(town), 0);
        }
        TownConvoyCounter::increment(*town);
        reaction.signal(GuiSignalId::Convoy, ConvoySignal::kOne, Reaction::idOf(convoy), 0);
        Sound* sound = reaction.soundOn();
        if (sound != nullptr && convoy->state() != kSilentKind) {
            sound->playEvent(reaction.isSelectedConvoy(convoy) ? kSelectedArrives : kConvoyArrives);
        }
        if (UiProxySet* proxies = reaction.proxies()) {
            proxies->convoy().refreshConvoyRow(convoy);
        }
    }
    if (convoy != nullptr && reaction.isCurrentTown(town)) {
        reaction.post<MessageTownConvoyUpdate>(kConvoyArrived, convoy, kConvoyArrivedValue);
    }
}

} // namespace Client
