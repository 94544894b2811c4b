/*
 * Carries one broadside through the action stream, walking a single field list for both writing
 * and reading. A fresh broadside takes its target from the firing ship. Ships travel by ids the
 * Translation already holds and none is mapped on the way, so a ship unknown to either side
 * arrives as null.
 */
#include "shared/DbAction/ActionDataSeaBattleShipFire.h"

#include "shared/DbAction/ActionFields.h"
#include "shared/Sync/Translation.h"

namespace Shared {

ActionDataSeaBattleShipFire::ActionDataSeaBattleShipFire(const ActionDataSeaBattleShipFire& other)
    : Core::ReferencedObjectUnchecked(), value(other.value), ship(other.ship), leftTarget(other.leftTarget),
      rightTarget(other.rightTarget), leftFired(other.leftFired), rightFired(other.rightFired)
{
}

ActionDataSeaBattleShipFire::ActionDataSeaBattleShipFire(Database::SeaBattleShip* firing, std::uint32_t side)
    : ship(firing)
{
    // A null firing ship is allowed: the target stays null, yet the fired flag of the side is
    // still set.
    Database::SeaBattleShip* target = firing != nullptr ? firing->target() : nullptr;
    if ((side & 1) == 0) {
        leftTarget = target;
        leftFired = true;
    } else {
        rightTarget = target;
        rightFired = true;
    }
}

void ActionDataSeaBattleShipFire::write(Translation& translation, ActionWriter& out) const
{
    ActionFieldWriter walker(translation, out);
    fields(*this, walker);
}

void ActionDataSeaBattleShipFire::read(Translation& translation, ActionReader& in)
{
    ActionFieldReader walker(translation, in);
    fields(*this, walker);
}

void ActionDataSeaBattleShipFire::writeHeldShip(const Translation& translation, ActionWriter& out,
                                                const Database::SeaBattleShip* ship)
{
    if (ship == nullptr) {
        out.u32(0);
        return;
    }
    const std::uint32_t id = translation.idOf(*ship);
    // On the wire a ship without an id differs from no ship, though readHeldShip turns both into
    // null.
    out.u32(id != 0 ? id : kUnmappedShip);
}

Database::SeaBattleShip* ActionDataSeaBattleShipFire::readHeldShip(const Translation& translation, ActionReader& in)
{
    const std::uint32_t id = in.u32();
    if (id == 0 || id == kUnmappedShip || in.failed()) {
        return nullptr;
    }
    Database::Data* record = translation.find(id);
    auto* ship = dynamic_cast<Database::SeaBattleShip*>(record);
    // An id with no record merely reads as none; a record of another class refuses a peer's
    // stream, while in an own stream it also gives null.
    if (record != nullptr && ship == nullptr && in.checked()) {
        in.refuse(ActionStreamError::WrongClass);
    }
    return ship;
}

} // namespace Shared
