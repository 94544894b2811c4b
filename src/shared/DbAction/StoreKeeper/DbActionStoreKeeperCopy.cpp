/*
 * Overwrites a store keeper's priority order, order entries and keep masks with a set of values
 * held by the action. The constructors take the values from another keeper or from plain arrays,
 * and execute writes them good by good. Mask 1 belongs to the keeper's mask B and mask 0 to its
 * mask A.
 */
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperCopy.h"

#include <algorithm>

namespace Shared {

// A zeroed place would name good 0, so each place is set to empty explicitly.
DbActionStoreKeeperCopy::DbActionStoreKeeperCopy() { m_order.fill({kEmptyPlace}); }

DbActionStoreKeeperCopy::DbActionStoreKeeperCopy(Database::StoreKeeper* keeper, const Database::StoreKeeper& source)
    : m_storeKeeper{keeper}
{
    for (std::size_t i = 0; i < Database::kGoodCount; ++i) {
        // Compared in 32 bits before narrowing: 256 becomes kEmptyPlace here, whereas narrowing it
        // first would give 0, a valid good.
        m_order[i].value = static_cast<std::uint8_t>(std::min<std::uint32_t>(source.priority()[i], kEmptyPlace));
        m_entries[i] = source.order(static_cast<std::uint32_t>(i));
    }
    m_mask1 = source.keepMaskB();
    m_mask0 = source.keepMaskA();
}

DbActionStoreKeeperCopy::DbActionStoreKeeperCopy(Database::StoreKeeper* keeper,
                                                 const std::array<std::uint8_t, Database::kGoodCount>& order,
                                                 const std::array<Database::OrderEntry, Database::kGoodCount>& entries,
                                                 std::uint32_t mask1, std::uint32_t mask0)
    : m_storeKeeper{keeper}, m_entries(entries), m_mask1(mask1), m_mask0(mask0)
{
    for (std::size_t i = 0; i < Database::kGoodCount; ++i) {
        m_order[i].value = std::min(order[i], kEmptyPlace);
    }
}

void DbActionStoreKeeperCopy::execute(ActionContext&)
{
    if (!m_storeKeeper.keeper) {
        return;
    }
    Database::StoreKeeper& keeper = *m_storeKeeper.keeper;
    std::uint32_t mask1 = keeper.keepMaskB();
    std::uint32_t mask0 = keeper.keepMaskA();
    for (std::uint32_t i = 0; i < Database::kGoodCount; ++i) {
        // The good comes first and the place second; m_order is indexed by place.
        keeper.setPriority(m_order[i].value, i);
        keeper.order(i) = m_entries[i];
        const std::uint32_t bit = 1u << i;
        // Replaces just this good's bit, so bits from kGoodCount upward keep the keeper's own
        // values. For i = 2 the bit is 4: a mask of 7 with a copied mask of 8 becomes 3.
        mask1 = (mask1 & ~bit) | (m_mask1 & bit);
        mask0 = (mask0 & ~bit) | (m_mask0 & bit);
        keeper.setKeepMasks(mask0, mask1);
    }
}

} // namespace Shared
