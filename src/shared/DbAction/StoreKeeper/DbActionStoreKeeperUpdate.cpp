#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperUpdate.h"

#include "database/StoreKeeper.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/StoreKeeper/StoreKeeperRef.h"

namespace Shared {

DbActionStoreKeeperUpdate::DbActionStoreKeeperUpdate() : Sv2ClAction(kType) {}

DbActionStoreKeeperUpdate::DbActionStoreKeeperUpdate(Database::StoreKeeper* keeper, std::uint8_t good, bool side,
                                                     std::int32_t amount, float price)
    : Sv2ClAction(kType), m_storeKeeper(keeper), m_good(good), m_side(side), m_amount(amount), m_price(price)
{
}

DbActionStoreKeeperUpdate::~DbActionStoreKeeperUpdate() = default;

void DbActionStoreKeeperUpdate::execute(ActionContext&)
{
    if (!m_storeKeeper || m_good >= StoreKeeperRef::kGoodCount) {
        return;
    }
    Database::OrderEntry& entry = m_storeKeeper->order(m_good);
    if (m_side) {
        entry.amount1 = m_amount;
        entry.price1 = m_price;
        return;
    }
    entry.amount0 = m_amount;
    entry.price0 = m_price;
    if (m_amount > 0 && m_price >= 0.0f) {
        m_storeKeeper->addToPriority(m_good);
    } else {
        m_storeKeeper->removeFromPriority(m_good);
    }
}

void DbActionStoreKeeperUpdate::write(Translation& translation, ActionWriter& out) const
{
    StoreKeeperRef::write(translation, out, m_storeKeeper.get());
    out.u8(m_good);
    out.boolean(m_side);
    out.s32(m_amount);
    out.f32(m_price);
}

void DbActionStoreKeeperUpdate::read(Translation& translation, ActionReader& in)
{
    StoreKeeperRef::read(translation, in, m_storeKeeper);
    m_good = in.u8();
    StoreKeeperRef::checkGood(in, m_good);
    m_side = in.boolean();
    m_amount = in.s32();
    m_price = in.f32();
}

} // namespace Shared
