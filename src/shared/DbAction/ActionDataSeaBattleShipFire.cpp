#include "shared/DbAction/ActionDataSeaBattleShipFire.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Sync/Translation.h"

namespace Shared {

namespace {

constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;

std::uint32_t heldId(const Translation& translation, const Database::SeaBattleShip* ship)
{
    if (ship == nullptr) {
        return 0;
    }
    const std::uint32_t id = translation.idOf(*ship);
    return id != 0 ? id : kUnmapped;
}

// 0 and the unmapped mark are none, like any id the Translation does not hold; a checked
// stream naming a record of another class is refused.
Database::SeaBattleShip* lookUp(const Translation& translation, ActionReader& in)
{
    const std::uint32_t id = in.u32();
    if (id == 0 || id == kUnmapped || in.failed()) {
        return nullptr;
    }
    Database::Data* record = translation.find(id);
    auto* ship = dynamic_cast<Database::SeaBattleShip*>(record);
    if (record != nullptr && ship == nullptr && in.checked()) {
        in.refuse(ActionStreamError::WrongClass);
    }
    return ship;
}

} // namespace

ActionDataSeaBattleShipFire::ActionDataSeaBattleShipFire(Database::SeaBattleShip* firing, std::uint32_t side)
    : ship(firing)
{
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
    out.s32(value);
    out.u32(heldId(translation, ship.get()));
    out.u32(heldId(translation, leftTarget.get()));
    out.u32(heldId(translation, rightTarget.get()));
    out.boolean(leftFired);
    out.boolean(rightFired);
}

void ActionDataSeaBattleShipFire::read(Translation& translation, ActionReader& in)
{
    value = in.s32();
    ship = lookUp(translation, in);
    leftTarget = lookUp(translation, in);
    rightTarget = lookUp(translation, in);
    leftFired = in.boolean();
    rightFired = in.boolean();
}

} // namespace Shared
