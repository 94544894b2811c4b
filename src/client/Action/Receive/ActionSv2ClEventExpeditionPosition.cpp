#include "client/Action/Receive/ActionSv2ClEventExpeditionPosition.h"

#include "client/Action/Receive/Reaction.h"
#include "shared/Data/Files/DataMgr.h"

namespace Client {

void ActionSv2ClEventExpeditionPosition::execute(Shared::ActionContext& context)
{
    Shared::DbActionEventExpeditionPosition::execute(context);
    UiProxySet* proxies = Reaction(client()).proxies();
    MediterraneanMap* map = proxies != nullptr ? proxies->expedition().map() : nullptr;
    if (world() == nullptr || map == nullptr || !context.hasRules()) {
        return;
    }
    const auto size = static_cast<float>(context.rules().regions.explorationDist);
    map->carveCircle(static_cast<float>(cell().x), static_cast<float>(cell().y), size, size);
}

} // namespace Client
