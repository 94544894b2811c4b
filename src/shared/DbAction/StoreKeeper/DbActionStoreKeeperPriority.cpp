#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperPriority.h"

#include "database/StoreKeeper.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/StoreKeeper/StoreKeeperRef.h"

namespace Shared {

DbActionStoreKeeperPriority::DbActionStoreKeeperPriority() : Sv2ClAction(kType) {}

DbActionStoreKeeperPriority::DbActionStoreKeeperPriority(Database::StoreKeeper* keeper, std::uint8_t good,
                                                         std::uint8_t place)
    : Sv2ClAction(kType), m_storeKeeper(keeper), m_good(good), m_place(place)
{
}

DbActionStoreKeeperPriority::~DbActionStoreKeeperPriority() = default;

void DbActionStoreKeeperPriority::execute(ActionContext&)
{
    if (m_storeKeeper && m_good < StoreKeeperRef::kGoodCount && m_place < StoreKeeperRef::kGoodCount) {
        m_storeKeeper->setPriority(m_good, m_place);
    }
}

void DbActionStoreKeeperPriority::write(Translation& translation, ActionWriter& out) const
{
    StoreKeeperRef::write(translation, out, m_storeKeeper.get());
    out.u8(m_good);
    out.u8(m_place);
}

void DbActionStoreKeeperPriority::read(Translation& translation, ActionReader& in)
{
    StoreKeeperRef::read(translation, in, m_storeKeeper);
    m_good = in.u8();
    StoreKeeperRef::checkGood(in, m_good);
    m_place = in.u8();
    StoreKeeperRef::checkGood(in, m_place);
}

} // namespace Shared
