/*
 * Hands a user message to the messages proxy when its trader is the local player.
 */
#include "client/Action/Receive/ActionMessageUserMessage.h"

#include "client/Action/Receive/Reaction.h"

#include <string_view>

namespace Client {

void ActionMessageUserMessage::execute(Shared::ActionContext&)
{
    const Reaction reaction(client());
    UiProxySet* proxies = reaction.proxies();
    if (reaction.isLocal(m_trader.get()) && m_kind <= UiProxyMessages::kLastKind && proxies != nullptr) {
        // Not the field order: value precedes third, and second goes last.
        proxies->messages().playSignal(m_kind, m_value, m_third, m_second, std::u16string_view());
    }
}

} // namespace Client
