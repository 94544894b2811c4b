/*
 * Parts an office from its store keeper by clearing the reference each holds to the other. The
 * action is empty if the office had no keeper, and execute then does nothing.
 */
#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperRemove.h"

namespace Shared {

DbActionStoreKeeperRemove::DbActionStoreKeeperRemove(Database::Office* office)
{
    if (office != nullptr && office->storeKeeper) {
        m_office = office;
        // This reference of its own keeps the keeper alive after the office has reset its pointer.
        m_storeKeeper = office->storeKeeper;
    }
}

void DbActionStoreKeeperRemove::execute(ActionContext&)
{
    if (m_storeKeeper) {
        m_storeKeeper->setOffice(nullptr);
    }
    if (m_office) {
        m_office->storeKeeper.reset();
    }
}

void DbActionStoreKeeperRemove::writeStoreKeeper(const DbActionStoreKeeperRemove& self, Translation& translation,
                                                 ActionWriter& out)
{
    out.ref(translation, self.m_storeKeeper.get());
    // The id may end only once it is written; removed earlier, it could not tell the peer which
    // keeper goes.
    if (self.m_storeKeeper) {
        translation.remove(*self.m_storeKeeper);
    }
}

void DbActionStoreKeeperRemove::readStoreKeeper(DbActionStoreKeeperRemove& self, Translation& translation,
                                                ActionReader& in)
{
    in.gone(translation, self.m_storeKeeper);
}

} // namespace Shared
