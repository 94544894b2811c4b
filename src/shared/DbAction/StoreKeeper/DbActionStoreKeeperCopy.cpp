#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperCopy.h"

#include "database/StoreKeeper.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/StoreKeeper/StoreKeeperRef.h"

#include <algorithm>

namespace Shared {

DbActionStoreKeeperCopy::DbActionStoreKeeperCopy() : Sv2ClAction(kType) { m_order.fill(kEmptyPlace); }

DbActionStoreKeeperCopy::DbActionStoreKeeperCopy(Database::StoreKeeper* keeper, const Database::StoreKeeper& source)
    : Sv2ClAction(kType), m_storeKeeper(keeper)
{
    for (std::size_t i = 0; i < kGoodCount; ++i) {
        m_order[i] = static_cast<std::uint8_t>(std::min<std::uint32_t>(source.priority()[i], kEmptyPlace));
        m_entries[i] = source.order(static_cast<std::uint32_t>(i));
    }
    m_mask1 = source.keepMaskB();
    m_mask0 = source.keepMaskA();
}

DbActionStoreKeeperCopy::~DbActionStoreKeeperCopy() = default;

void DbActionStoreKeeperCopy::execute(ActionContext&)
{
    if (!m_storeKeeper) {
        return;
    }
    Database::StoreKeeper& keeper = *m_storeKeeper;
    std::uint32_t mask1 = keeper.keepMaskB();
    std::uint32_t mask0 = keeper.keepMaskA();
    for (std::uint32_t i = 0; i < kGoodCount; ++i) {
        keeper.setPriority(m_order[i], i);
        keeper.order(i) = m_entries[i];
        const std::uint32_t bit = 1u << i;
        mask1 = (mask1 & ~bit) | (m_mask1 & bit);
        mask0 = (mask0 & ~bit) | (m_mask0 & bit);
        keeper.setKeepMasks(mask0, mask1);
    }
}

void DbActionStoreKeeperCopy::write(Translation& translation, ActionWriter& out) const
{
    StoreKeeperRef::write(translation, out, m_storeKeeper.get());
    for (std::size_t i = 0; i < kGoodCount; ++i) {
        out.u8(m_order[i]);
        out.f32(m_entries[i].price0);
        out.f32(m_entries[i].price1);
        out.s32(m_entries[i].amount0);
        out.s32(m_entries[i].amount1);
    }
    out.u32(m_mask1);
    out.u32(m_mask0);
}

void DbActionStoreKeeperCopy::read(Translation& translation, ActionReader& in)
{
    StoreKeeperRef::read(translation, in, m_storeKeeper);
    for (std::size_t i = 0; i < kGoodCount; ++i) {
        m_order[i] = in.u8();
        // A place may be empty (20), never beyond.
        StoreKeeperRef::checkGood(in, m_order[i] == kEmptyPlace ? 0 : m_order[i]);
        m_entries[i].price0 = in.f32();
        m_entries[i].price1 = in.f32();
        m_entries[i].amount0 = in.s32();
        m_entries[i].amount1 = in.s32();
    }
    m_mask1 = in.u32();
    m_mask0 = in.u32();
}

} // namespace Shared
