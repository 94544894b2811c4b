/*
 * Makes a new ship in two stages. The constructor hands a fresh ship to set, which checks the
 * arguments and stores them; execute later looks the type up again by its stored number and writes
 * the type's values into the ship. An action whose set was refused holds no ship, and its execute
 * does nothing.
 */
#include "shared/DbAction/Ship/DbActionCreateShip.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/Ship/ShipPlaces.h"

namespace Shared {

namespace {

// The flag byte keeps only the river bit of the type's river value.
constexpr std::uint8_t kRiverBit = Database::Ship::kFlagByteBit;

} // namespace

DbActionCreateShip::DbActionCreateShip(const DataMgr& rules, Database::Trader* owner, Database::Hideout* location,
                                       std::uint32_t shipType, bool flag)
{
    set(rules, Core::makeRef<Database::Ship>().get(), owner, location, shipType, flag);
}

void DbActionCreateShip::set(const DataMgr& rules, Database::Ship* ship, Database::Trader* owner,
                             Database::Hideout* location, std::uint32_t shipType, bool flag)
{
    // An action takes one ship only: once m_ship is set, later calls change nothing. A refused
    // call leaves all fields as they were.
    if (m_ship || ship == nullptr || owner == nullptr || location == nullptr || rules.shipType(shipType) == nullptr) {
        return;
    }
    m_ship = ship;
    m_owner = owner;
    m_location = location;
    m_shipType = static_cast<std::uint8_t>(shipType);
    m_flag = flag;
}

void DbActionCreateShip::execute(ActionContext& context)
{
    if (!m_ship) {
        return;
    }
    const DataMgr& rules = context.rules();
    const ShipTypeData* type = rules.shipType(m_shipType);
    if (type == nullptr) {
        return;
    }
    Database::Ship& ship = *m_ship;
    // A ship without a location is made without being laid up anywhere.
    if (m_location) {
        ShipPlaces::layUp(ship, *m_location);
    }
    ship.setOwner(m_owner.get());
    // The gun count at index 0 feeds both the crew figure below and the value byte: 10 guns with 2
    // crewmen at each would store 20 and 10.
    const std::uint8_t guns = type->gunCount(0);
    ship.setValueS(static_cast<std::uint16_t>(guns * rules.crewmenAtGun()));
    ship.setType(m_shipType);
    ship.setCapacity(static_cast<std::uint16_t>(type->capacity));
    ship.setSpeed(static_cast<float>(type->speedMax));
    ship.setMaximumHitPoints(type->maxHp);
    ship.setHitPoints(type->maxHp);
    ship.setValueByte(guns);
    ship.setByteT(0);
    ship.setFlagByte(static_cast<std::uint8_t>(type->riverValue & kRiverBit));
}

} // namespace Shared
