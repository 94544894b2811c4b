#include "shared/DbAction/Trek/DbActionTrekCreate.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionTrekCreate::DbActionTrekCreate() : Sv2ClAction(kType) {}

DbActionTrekCreate::DbActionTrekCreate(Database::Trader* owner, Database::Town* town, std::uint16_t carts)
    : Sv2ClAction(kType), m_trek(Core::makeRef<Database::Trek>()), m_cargo(Core::makeRef<Database::GoodsContainer>()),
      m_owner(owner), m_town(town),
      m_kind(owner != nullptr && owner->playerData ? kPlayerKind : kComputerKind),
      m_carts(carts == 0 ? 1 : carts)
{
}

// new Trek; new GoodsContainer; carts u16; id Trader; id Town; name slot u16; kind u8
void DbActionTrekCreate::write(Translation& translation, ActionWriter& out) const
{
    if (m_trek) {
        out.created(translation, *m_trek);
    } else {
        out.u32(0);
    }
    if (m_cargo) {
        out.created(translation, *m_cargo);
    } else {
        out.u32(0);
    }
    out.u16(m_carts);
    out.id(m_owner.get());
    out.id(m_town.get());
    out.u16(m_nameSlot);
    out.u8(m_kind);
}

void DbActionTrekCreate::read(Translation& translation, ActionReader& in)
{
    in.createdUnder(translation, in.u32(), m_trek);
    const std::uint32_t cargoId = in.u32();
    m_carts = in.u16();
    // A cart count of 0 names a container that exists already.
    if (m_carts != 0) {
        in.createdUnder(translation, cargoId, m_cargo);
    } else {
        in.refUnder(translation, cargoId, m_cargo);
    }
    in.id(translation, m_owner);
    in.id(translation, m_town);
    m_nameSlot = in.u16();
    m_kind = in.u8();
}

void DbActionTrekCreate::apply()
{
    if (!m_trek || !m_cargo) {
        return;
    }
    Database::Trek& trek = *m_trek;
    trek.initialize(m_owner.get(), m_kind, m_town.get(), m_cargo.get(), static_cast<std::int16_t>(m_nameSlot));
    if (const DataMgr* data = DataMgr::instance()) {
        trek.mover().setSpeed(data->landRoutes.trekSpeed);
    }
}

} // namespace Shared
