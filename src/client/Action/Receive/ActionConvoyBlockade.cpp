#include "client/Action/Receive/ActionConvoyBlockade.h"

#include "client/Action/Receive/ConvoySignals.h"
#include "client/Action/Receive/Reaction.h"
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
            Reaction::signal(ConvoySignals::kChanged, ConvoySignals::kOneChanged, Reaction::idOf(blockading), 0);
            if (UiProxySet* proxies = reaction.proxies()) {
                proxies->convoy().refreshConvoyRow(blockading);
            }
        }
        const Database::Town* town = this->town();
        const Database::Convoy* current = town != nullptr && town->dataPart ? town->dataPart->blockade.get() : nullptr;
        if (reaction.isLocal(current)) {
            const std::int32_t id = Reaction::idOf(current);
            Reaction::signal(ConvoySignals::kChanged, ConvoySignals::kOneChanged, id, 0);
            if (broken()) {
                Reaction::signal(ConvoySignals::kJourney, 0, -1, 0);
                Reaction::signal(ConvoySignals::kChanged, ConvoySignals::kOneChanged, id, 0);
            }
        }
    }
    Shared::DbActionConvoyBlockade::execute(context);
}

} // namespace Client
