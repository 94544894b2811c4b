#include "shared/DbAction/StoreKeeper/DbActionStoreKeeperCreate.h"

#include "database/Office.h"
#include "database/PlayerData.h"
#include "database/StoreKeeper.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionStoreKeeperCreate::DbActionStoreKeeperCreate() : Sv2ClAction(kType) {}

DbActionStoreKeeperCreate::DbActionStoreKeeperCreate(Database::Office* office) : Sv2ClAction(kType)
{
    if (office == nullptr || office->storeKeeper) {
        return;
    }
    m_office = office;
    m_storeKeeper = Core::makeRef<Database::StoreKeeper>();
    const Database::Trader* owner = office->owner.get();
    if (owner != nullptr && owner->playerData) {
        for (std::uint32_t good = 0; good < kGoodCount; ++good) {
            m_defaults0[good] = owner->playerData->priceFactor(0, good);
            m_defaults1[good] = owner->playerData->priceFactor(1, good);
        }
    }
}

DbActionStoreKeeperCreate::~DbActionStoreKeeperCreate() = default;

void DbActionStoreKeeperCreate::execute(ActionContext&)
{
    if (!m_office || !m_storeKeeper) {
        return;
    }
    Database::StoreKeeper& keeper = *m_storeKeeper;
    keeper.initialize(m_office.get());
    m_office->storeKeeper = m_storeKeeper;
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        keeper.order(good).price0 = -m_defaults0[good];
        keeper.order(good).price1 = -m_defaults1[good];
    }
}

void DbActionStoreKeeperCreate::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_office.get());
    if (m_storeKeeper) {
        out.created(translation, *m_storeKeeper);
    } else {
        out.u32(0);
    }
    for (float price : m_defaults1) {
        out.f32(price);
    }
    for (float price : m_defaults0) {
        out.f32(price);
    }
}

void DbActionStoreKeeperCreate::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_office);
    in.createdOrNone(translation, m_storeKeeper);
    for (float& price : m_defaults1) {
        price = in.f32();
    }
    for (float& price : m_defaults0) {
        price = in.f32();
    }
}

} // namespace Shared
