/*
 * Announces a change of a town's defence on both sides of applying it: the old defender before,
 * while the town still refers to it, and the new one after. Each is signalled to the convoy list
 * if local, and posted to the town view if the town is the observed one.
 */
#include "client/Action/Receive/ActionConvoyDefence.h"

#include "client/Action/Receive/Reaction.h"
#include "client/GuiSignals.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"

namespace Client {

namespace {

// The town view's message of a convoy taking up or leaving the town's defence.
constexpr std::uint32_t kDefenceChanged = 2;
constexpr std::uint32_t kDefenceValue = 8;

} // namespace

void ActionConvoyDefence::execute(Shared::ActionContext& context)
{
    const Core::RefPtr<Database::Town> town = this->town();
    if (client() == nullptr || !town) {
        Shared::DbActionConvoyDefence::execute(context);
        return;
    }
    const Reaction reaction(client());
    // Asked once, so that the old and the new defender are treated alike.
    const bool shown = reaction.isCurrentTown(town.get());
    if (Database::Convoy* old = town->defenceConvoy.get()) {
        if (reaction.isLocal(old)) {
            reaction.signal(GuiSignalId::Convoy, ConvoySignal::kList, Reaction::idOf(old), 0);
        }
        if (shown) {
            reaction.post<MessageTownConvoyUpdate>(kDefenceChanged, old, kDefenceValue);
        }
    }
    Shared::DbActionConvoyDefence::execute(context);
    // Without a new defender the old one's messages are all that is sent. A convoy that is both
    // old and new is announced twice.
    if (Database::Convoy* defender = convoy()) {
        if (reaction.isLocal(defender)) {
            reaction.signal(GuiSignalId::Convoy, ConvoySignal::kList, Reaction::idOf(defender), 0);
            if (UiProxySet* proxies = reaction.proxies()) {
                proxies->convoy().refreshConvoyRow(defender);
            }
        }
        if (shown) {
            reaction.post<MessageTownConvoyUpdate>(kDefenceChanged, defender, kDefenceValue);
        }
    }
}

} // namespace Client
