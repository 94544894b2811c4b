/*
 * Gives an office without a store keeper a new one. The constructor creates the keeper and takes
 * the owner's price factors at that moment; execute initializes the keeper for the office, links
 * it there and sets its prices from those factors.
 */
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperCreate.h"

#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"

namespace Shared {

DbActionStoreKeeperCreate::DbActionStoreKeeperCreate(Database::Office* office)
{
    if (office == nullptr || office->storeKeeper) {
        return;
    }
    m_office = office;
    m_storeKeeper = Core::makeRef<Database::StoreKeeper>();
    const Database::Trader* owner = office->owner.get();
    // Without an owner or player data the factors stay 0.
    if (owner != nullptr && owner->playerData) {
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            m_defaults0[good] = owner->playerData->priceFactor(0, good);
            m_defaults1[good] = owner->playerData->priceFactor(1, good);
        }
    }
}

void DbActionStoreKeeperCreate::execute(ActionContext&)
{
    if (!m_office || !m_storeKeeper) {
        return;
    }
    Database::StoreKeeper& keeper = *m_storeKeeper;
    keeper.initialize(m_office.get());
    m_office->storeKeeper = m_storeKeeper;
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        // Set after initialize, so that these prices are the ones that remain. A factor of 1.5 is
        // stored as -1.5: the sign marks it unused and the amount is kept.
        keeper.order(good).price0 = -m_defaults0[good];
        keeper.order(good).price1 = -m_defaults1[good];
    }
}

} // namespace Shared
