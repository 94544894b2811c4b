/*
 * Takes a convoy out of the selection, the convoy list and the views before the action destroys
 * it, since these steps still need the convoy and its town. The town's convoy count is lowered
 * afterwards. References to convoy and town are held throughout, so both objects outlive the
 * action.
 */
#include "client/Action/Receive/ActionConvoyDestroy.h"

#include "client/Action/Receive/Reaction.h"
#include "client/Action/Receive/TownConvoyCounter.h"
#include "client/GuiSignals.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"

namespace Client {

namespace {

constexpr std::uint32_t kConvoyRemoved = 1;

// The selected convoy goes: its selection ends.
void unselect(const Reaction& reaction, const Database::Convoy* convoy)
{
    Observation* seen = reaction.observation();
    if (seen != nullptr && reaction.isSelectedConvoy(convoy)) {
        seen->observeConvoy(nullptr);
        reaction.signal(GuiSignalId::Selection, 0, -1, 0);
    }
}

} // namespace

void ActionConvoyDestroy::execute(Shared::ActionContext& context)
{
    const Core::RefPtr<Database::Convoy> convoy = this->convoy();
    if (!convoy || client() == nullptr) {
        Shared::DbActionConvoyDestroy::execute(context);
        return;
    }
    const Reaction reaction(client());
    // The id carried by the action goes first; 0 means that none was carried, and the convoy's own
    // id is used.
    const std::uint32_t id = carriedConvoyId() != 0 ? carriedConvoyId() : convoy->id();
    unselect(reaction, convoy.get());
    const bool local = reaction.isLocal(convoy.get());
    UiProxySet* proxies = reaction.proxies();
    if (local && proxies != nullptr) {
        proxies->convoy().removeConvoyRow(convoy.get());
    }
    const Core::RefPtr<Database::Town> town = convoy->getTown();
    Core::RefPtr<Database::Town> counted;
    if (local) {
        // A convoy blockading the town is left out of the count, so its end does not lower it.
        if (town && !(town->dataPart && town->dataPart->blockade == convoy)) {
            counted = town;
        }
        reaction.signal(GuiSignalId::Convoy, ConvoySignal::kList, static_cast<std::int32_t>(id), 0);
    }
    // Does nothing unless the row removal or the list signal above has selected the convoy again.
    unselect(reaction, convoy.get());
    // A convoy in a town is reported with its id to the town's listeners, one without a town by a
    // message of its own.
    if (town) {
        reaction.post<MessageTownConvoyUpdate>(kConvoyRemoved, convoy.get(), id);
    } else {
        reaction.post<MessageConvoyUpdate>(kConvoyRemoved, convoy.get());
    }
    Shared::DbActionConvoyDestroy::execute(context);
    if (counted) {
        TownConvoyCounter::decrement(*counted);
    }
}

} // namespace Client
