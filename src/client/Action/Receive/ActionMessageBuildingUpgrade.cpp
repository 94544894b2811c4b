/*
 * Raises one GUI signal, and only if the client and the building exist and the trader is the local
 * player's.
 */
#include "client/Action/Receive/ActionMessageBuildingUpgrade.h"

#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionMessageBuildingUpgrade::execute(Shared::ActionContext&)
{
    const Reaction reaction(client());
    if (client() != nullptr && m_building && reaction.isLocal(m_trader.get())) {
        reaction.signal(GuiSignalId::PlayerBuildings, 0, -1, 0);
    }
}

} // namespace Client
