// The store-keeper numbers of the client's database-update wrapper: the office screen the
// player looks at learns of its keeper.
#include "client/Action/Receive/ActionDbUpdate.h"

#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Office.h"

namespace Client {

namespace {

// The local player's trading office changed: 0 its keeper's orders, 1 a keeper added, 2 removed.
constexpr std::int32_t kKeeperChanged = 0;
constexpr std::int32_t kKeeperAdded = 1;
constexpr std::int32_t kKeeperRemoved = 2;

// The office is the local player's office in the town the office screen shows.
bool officeShown(const Reaction& reaction, const Database::Office* office)
{
    UiProxySet* proxies = reaction.proxies();
    return proxies != nullptr && proxies->office().isShownOffice(office);
}

void officeSignal(const Reaction& reaction, const Database::Office* office, std::int32_t change)
{
    if (officeShown(reaction, office)) {
        reaction.signal(GuiSignalId::StoreKeeper, change, -1, 0);
    }
}

void keeperChanged(const Reaction& reaction, const Database::StoreKeeper* keeper)
{
    if (keeper != nullptr) {
        officeSignal(reaction, keeper->office(), kKeeperChanged);
    }
}

} // namespace

template <>
void ActionDbUpdate<Shared::DbActionStoreKeeperCreate>::execute(Shared::ActionContext& context)
{
    apply(context);
    officeSignal(Reaction(client()), office(), kKeeperAdded);
}

// Told before the keeper leaves, so that a listener still finds it.
template <>
void ActionDbUpdate<Shared::DbActionStoreKeeperRemove>::execute(Shared::ActionContext& context)
{
    officeSignal(Reaction(client()), office(), kKeeperRemoved);
    apply(context);
}

template <>
void ActionDbUpdate<Shared::DbActionStoreKeeperUpdate>::execute(Shared::ActionContext& context)
{
    apply(context);
    keeperChanged(Reaction(client()), storeKeeper());
}

template <>
void ActionDbUpdate<Shared::DbActionStoreKeeperPriority>::execute(Shared::ActionContext& context)
{
    apply(context);
    keeperChanged(Reaction(client()), storeKeeper());
}

template <>
void ActionDbUpdate<Shared::DbActionStoreKeeperLock>::execute(Shared::ActionContext& context)
{
    apply(context);
    keeperChanged(Reaction(client()), storeKeeper());
}

template <>
void ActionDbUpdate<Shared::DbActionStoreKeeperCopy>::execute(Shared::ActionContext& context)
{
    apply(context);
    keeperChanged(Reaction(client()), storeKeeper());
}

} // namespace Client
