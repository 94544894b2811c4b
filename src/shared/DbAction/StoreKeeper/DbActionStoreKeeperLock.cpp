/*
 * Sets or clears one good's bit in one of a store keeper's two keep masks. A missing keeper or a
 * good out of range changes nothing.
 */
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperLock.h"

namespace Shared {

DbActionStoreKeeperLock::DbActionStoreKeeperLock(Database::StoreKeeper* keeper, std::uint8_t good, bool side, bool on)
    : m_storeKeeper{keeper}, m_good(good), m_side(side), m_on(on)
{
}

void DbActionStoreKeeperLock::execute(ActionContext&)
{
    Database::StoreKeeper* keeper = m_storeKeeper.keeper.get();
    if (keeper == nullptr || m_good >= Database::kGoodCount) {
        return;
    }
    // Mask 1 is the keeper's mask B, mask 0 its mask A.
    std::uint32_t mask1 = keeper->keepMaskB();
    std::uint32_t mask0 = keeper->keepMaskA();
    // The reference picks the copy to edit; the other goes back unchanged, as setKeepMasks takes
    // both. Good 3 has bit 8: on turns 5 into 13, off turns 13 into 5.
    std::uint32_t& mask = m_side ? mask1 : mask0;
    const std::uint32_t bit = 1u << m_good;
    mask = m_on ? (mask | bit) : (mask & ~bit);
    keeper->setKeepMasks(mask0, mask1);
}

} // namespace Shared
