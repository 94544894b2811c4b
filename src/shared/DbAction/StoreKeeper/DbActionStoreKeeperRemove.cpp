#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperRemove.h"

#include "database/Office.h"
#include "database/StoreKeeper.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Sync/Translation.h"

namespace Shared {

DbActionStoreKeeperRemove::DbActionStoreKeeperRemove() : Sv2ClAction(kType) {}

DbActionStoreKeeperRemove::DbActionStoreKeeperRemove(Database::Office* office) : Sv2ClAction(kType)
{
    if (office != nullptr && office->storeKeeper) {
        m_office = office;
        m_storeKeeper = office->storeKeeper;
    }
}

DbActionStoreKeeperRemove::~DbActionStoreKeeperRemove() = default;

void DbActionStoreKeeperRemove::execute(ActionContext&)
{
    if (m_storeKeeper) {
        m_storeKeeper->setOffice(nullptr);
    }
    if (m_office) {
        m_office->storeKeeper.reset();
    }
}

void DbActionStoreKeeperRemove::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_office.get());
    out.ref(translation, m_storeKeeper.get());
    if (m_storeKeeper) {
        translation.remove(*m_storeKeeper);
    }
}

void DbActionStoreKeeperRemove::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_office);
    in.gone(translation, m_storeKeeper);
}

} // namespace Shared
