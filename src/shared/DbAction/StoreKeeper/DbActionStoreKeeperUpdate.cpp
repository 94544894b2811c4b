/*
 * Stores an amount and a price for one side of a good's order entry. Side 0 also decides whether
 * the good stands in the priority order; side 1 returns before that step and leaves the order
 * alone.
 */
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperUpdate.h"

namespace Shared {

DbActionStoreKeeperUpdate::DbActionStoreKeeperUpdate(Database::StoreKeeper* keeper, std::uint8_t good, bool side,
                                                     std::int32_t amount, float price)
    : m_storeKeeper{keeper}, m_good{good}, m_side(side), m_amount(amount), m_price(price)
{
}

void DbActionStoreKeeperUpdate::execute(ActionContext&)
{
    Database::StoreKeeper* keeper = m_storeKeeper.keeper.get();
    const std::uint8_t good = m_good.value;
    if (keeper == nullptr || good >= Database::kGoodCount) {
        return;
    }
    Database::OrderEntry& entry = keeper->order(good);
    if (m_side) {
        entry.amount1 = m_amount;
        entry.price1 = m_price;
        return;
    }
    entry.amount0 = m_amount;
    entry.price0 = m_price;
    // An amount of 10 at price 2.5 adds the good; the same amount at -2.5, or an amount of 0,
    // removes it.
    if (m_amount > 0 && m_price >= 0.0f) {
        keeper->addToPriority(good);
    } else {
        keeper->removeFromPriority(good);
    }
}

} // namespace Shared
