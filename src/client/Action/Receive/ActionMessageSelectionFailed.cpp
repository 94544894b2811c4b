#include "client/Action/Receive/ActionMessageSelectionFailed.h"

#include "client/Action/Receive/Reaction.h"

#include <string_view>

namespace Client {

void ActionMessageSelectionFailed::execute(Shared::ActionContext&)
{
    const Reaction reaction(client());
    const Observation* seen = reaction.observation();
    UiProxySet* proxies = reaction.proxies();
    if (seen != nullptr && m_slot == seen->localPlayerSlot() && proxies != nullptr) {
        // The message's second value travels last, as the user messages' does.
        proxies->messages().playSignal(kMessageKind, 0, 0, m_value, std::u16string_view());
    }
}

} // namespace Client
