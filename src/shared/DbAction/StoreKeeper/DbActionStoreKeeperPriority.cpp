/*
 * Puts a good on a place of the keeper's priority order, if both are in range.
 */
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperPriority.h"

namespace Shared {

DbActionStoreKeeperPriority::DbActionStoreKeeperPriority(Database::StoreKeeper* keeper, std::uint8_t good,
                                                         std::uint8_t place)
    : m_storeKeeper{keeper}, m_good{good}, m_place{place}
{
}

void DbActionStoreKeeperPriority::execute(ActionContext&)
{
    // Checked again here, since the constructor takes any byte and reading refuses a large one
    // only on a checked stream.
    if (m_storeKeeper.keeper && m_good.value < Database::kGoodCount &&
        m_place.value < Database::kGoodCount) {
        m_storeKeeper.keeper->setPriority(m_good.value, m_place.value);
    }
}

} // namespace Shared
