#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperLock.h"

#include "database/StoreKeeper.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/StoreKeeper/StoreKeeperRef.h"

namespace Shared {

DbActionStoreKeeperLock::DbActionStoreKeeperLock() : Sv2ClAction(kType) {}

DbActionStoreKeeperLock::DbActionStoreKeeperLock(Database::StoreKeeper* keeper, std::uint8_t good, bool side, bool on)
    : Sv2ClAction(kType), m_storeKeeper(keeper), m_good(good), m_side(side), m_on(on)
{
}

DbActionStoreKeeperLock::~DbActionStoreKeeperLock() = default;

void DbActionStoreKeeperLock::execute(ActionContext&)
{
    if (!m_storeKeeper || m_good >= StoreKeeperRef::kGoodCount) {
        return;
    }
    // Mask 1 is the keeper's mask B, mask 0 its mask A.
    std::uint32_t mask1 = m_storeKeeper->keepMaskB();
    std::uint32_t mask0 = m_storeKeeper->keepMaskA();
    std::uint32_t& mask = m_side ? mask1 : mask0;
    const std::uint32_t bit = 1u << m_good;
    mask = m_on ? (mask | bit) : (mask & ~bit);
    m_storeKeeper->setKeepMasks(mask0, mask1);
}

void DbActionStoreKeeperLock::write(Translation& translation, ActionWriter& out) const
{
    StoreKeeperRef::write(translation, out, m_storeKeeper.get());
    out.u8(m_good);
    out.boolean(m_side);
    out.boolean(m_on);
}

void DbActionStoreKeeperLock::read(Translation& translation, ActionReader& in)
{
    StoreKeeperRef::read(translation, in, m_storeKeeper);
    m_good = in.u8();
    m_side = in.booleanOne();
    m_on = in.booleanOne();
}

} // namespace Shared
