/*
 * Gives a player entry to the net proxy, signals the network players to the GUI and learns the
 * local slot from the client's own entry.
 */
#include "client/Action/Receive/ActionNetClient.h"

#include "client/Action/Receive/Reaction.h"
#include "client/ClientData.h"
#include "client/GuiSignals.h"
#include "client/ServerAccess.h"

namespace Client {

void ActionNetClient::execute(Shared::ActionContext&)
{
    const Reaction reaction(client());
    const Shared::ClientInfo& info = Shared::DbActionNetClient::client();
    if (UiProxySet* proxies = reaction.proxies()) {
        proxies->net().onClientInfo(info, slot(), slotCount());
    }
    // Comes after the proxy call, so a listener that reads the proxy's list finds the entry there.
    reaction.signal(GuiSignalId::NetworkPlayers, 0, -1, 0);
    ServerAccess* game = client() != nullptr ? client()->getServerAccess() : nullptr;
    Observation* seen = reaction.observation();
    if (game != nullptr && seen != nullptr && info.peerId == game->getOwnGuid()) {
        seen->setLocalPlayerSlot(slot());
    }
}

} // namespace Client
