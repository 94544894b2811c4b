/*
 * Passes a received chat line's sender and text to the net proxy, if there is one.
 */
#include "client/Action/Receive/ActionNetChat.h"

#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionNetChat::execute(Shared::ActionContext&)
{
    UiProxySet* proxies = Reaction(client()).proxies();
    if (proxies != nullptr) {
        proxies->net().onChat(sender(), text());
    }
}

} // namespace Client
