/*
 * Runs the shared step first, then hands the action's cell, converted to float, to the expedition
 * proxy. Without a world or proxies nothing is revealed.
 */
#include "client/Action/Receive/ActionSv2ClEventExpeditionPosition.h"

#include "client/Action/Receive/Reaction.h"

namespace Client {

void ActionSv2ClEventExpeditionPosition::execute(Shared::ActionContext& context)
{
    Shared::DbActionEventExpeditionPosition::execute(context);
    UiProxySet* proxies = Reaction(client()).proxies();
    if (world() == nullptr || proxies == nullptr) {
        return;
    }
    proxies->expedition().revealAt(static_cast<float>(cell().x), static_cast<float>(cell().y));
}

} // namespace Client
