/*
 * Tells the convoy list about the convoy of the action and the one the town holds as its blockade,
 * each if it belongs to the local player, and then applies the action. The signals come first
 * because the town's blockade field is read as it stood before the change.
 */
#include "client/Action/Receive/ActionConvoyBlockade.h"

#include "client/Action/Receive/Reaction.h"
#include "client/GuiSignals.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"

namespace Client {

void ActionConvoyBlockade::execute(Shared::ActionContext& context)
{
    if (client() != nullptr) {
        const Reaction reaction(client());
        Database::Convoy* blockading = convoy();
        if (reaction.isLocal(blockading)) {
            reaction.signal(GuiSignalId::Convoy, ConvoySignal::kOne, Reaction::idOf(blockading), 0);
            if (UiProxySet* proxies = reaction.proxies()) {
                proxies->convoy().refreshConvoyRow(blockading);
            }
        }
        const Database::Town* town = this->town();
        const Database::Convoy* current = town != nullptr && town->dataPart ? town->dataPart->blockade.get() : nullptr;
        if (reaction.isLocal(current)) {
            const std::int32_t id = Reaction::idOf(current);
            reaction.signal(GuiSignalId::Convoy, ConvoySignal::kOne, id, 0);
            // A broken blockade also signals the journey, and the convoy's signal is sent a second
            // time after it.
            if (broken()) {
                reaction.signal(GuiSignalId::Journey, 0, -1, 0);
                reaction.signal(GuiSignalId::Convoy, ConvoySignal::kOne, id, 0);
            }
        }
    }
    Shared::DbActionConvoyBlockade::execute(context);
}

} // namespace Client
