/*
 * Selects the commanded ship on the battle screens when both the slot and the trader are the local
 * player's.
 */
#include "client/Action/Receive/ActionSeaBattleSelectShip.h"

#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionSeaBattleSelectShip::execute(Shared::ActionContext&)
{
    const Reaction reaction(m_client);
    const Observation* seen = reaction.observation();
    UiProxySet* proxies = reaction.proxies();
    // The slot alone is not enough: the trader must be local too.
    if (seen == nullptr || proxies == nullptr || !m_ship || m_slot != seen->localPlayerSlot() ||
        !reaction.isLocal(m_player.get())) {
        return;
    }
    proxies->seaBattle().onShipSelected(m_ship.get());
}

} // namespace Client
