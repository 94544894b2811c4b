/*
 * Queues a rival's video warning when the message names a town and its trader is the local player.
 */
#include "client/Action/Receive/ActionMessageRival.h"

#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionMessageRival::execute(Shared::ActionContext&)
{
    const Reaction reaction(client());
    UiProxyVideo* video = reaction.video();
    if (m_town && reaction.isLocal(m_trader.get()) && video != nullptr) {
        video->playRivalWarning(m_town.get(), m_value, m_flag);
    }
}

} // namespace Client
