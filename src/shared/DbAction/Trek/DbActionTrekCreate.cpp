/*
 * Sets up a trek with its cargo in one of two forms, told apart by the cart count: with carts the
 * cargo is new, with 0 carts it is one that exists. The constructors choose the form, writeCargo
 * and readCargo carry it across, and apply fills the trek and sizes the cargo of a cart train.
 */
#include "shared/DbAction/Trek/DbActionTrekCreate.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionContext.h"

#include <cstdint>

namespace Shared {

// An owner with playerData gives the player kind; no owner, or one without it, gives the computer
// kind.
DbActionTrekCreate::DbActionTrekCreate(Database::Trader* owner, Database::Town* town, std::uint16_t carts)
    : m_trek(Core::makeRef<Database::Trek>()), m_cargo(Core::makeRef<Database::GoodsContainer>()), m_owner(owner),
      m_town(town), m_kind(owner != nullptr && owner->playerData ? kPlayerKind : kComputerKind),
      m_carts(carts == 0 ? 1 : carts)
{
}

DbActionTrekCreate::DbActionTrekCreate(Database::Trader* owner, Database::Town* town, Database::GoodsContainer* cargo)
    : m_trek(Core::makeRef<Database::Trek>()), m_cargo(cargo), m_owner(owner), m_town(town), m_kind(kCarrierKind),
      m_carts(0)
{
}

void DbActionTrekCreate::writeCargo(const DbActionTrekCreate& self, Translation& translation, ActionWriter& out)
{
    if (self.m_cargo && self.m_carts == 0) {
        // Without carts the trek carries a cargo that exists already.
        out.id(self.m_cargo.get());
    } else if (self.m_cargo) {
        out.created(translation, *self.m_cargo);
    } else {
        // No cargo goes out as id 0, which keeps the cart count behind it in step for the reader.
        out.u32(0);
    }
    out.u16(self.m_carts);
}

void DbActionTrekCreate::readCargo(DbActionTrekCreate& self, Translation& translation, ActionReader& in)
{
    // Both numbers are read before the cargo is resolved, since the second decides what the first
    // means.
    const std::uint32_t cargoId = in.u32();
    self.m_carts = in.u16();
    if (self.m_carts != 0) {
        in.createdUnder(translation, cargoId, self.m_cargo);
    } else {
        in.refUnder(translation, cargoId, self.m_cargo);
    }
}

void DbActionTrekCreate::apply(ActionContext& context)
{
    if (!m_trek || !m_cargo) {
        return;
    }
    Database::Trek& trek = *m_trek;
    // The default name slot 0xFFFF becomes -1 in the signed cast.
    trek.initialize(m_owner.get(), m_kind, m_town.get(), m_cargo.get(), static_cast<std::int16_t>(m_nameSlot));
    trek.mover().setSpeed(context.rules().landRoutes.trekSpeed);
    // A train of carts holds them and their goods room on both sides (a convoy's carrier train
    // has none and keeps the convoy's cargo as it is).
    if (m_carts > 0) {
        // Three carts give the cargo three times the capacity of one.
        m_cargo->setCapacity(std::uint32_t{m_carts} * context.rules().tradeSystem.cart.capacity);
        trek.setCartCount(m_carts);
    }
}

} // namespace Shared
