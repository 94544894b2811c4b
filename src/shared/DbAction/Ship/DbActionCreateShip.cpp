#include "shared/DbAction/Ship/DbActionCreateShip.h"

#include "database/Hideout.h"
#include "database/Ship.h"
#include "database/Trader.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipRuleValues.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Ship/ShipPlaces.h"

namespace Shared {

namespace {

const ShipTypeData* shipTypeData(std::uint32_t shipType)
{
    const DataMgr* data = DataMgr::instance();
    return data != nullptr ? data->shipType(shipType) : nullptr;
}

// The flag byte keeps only the river bit of the type's river value.
constexpr std::uint8_t kRiverBit = Database::Ship::kFlagByteBit;

} // namespace

DbActionCreateShip::DbActionCreateShip() : Sv2ClAction(kType) {}

DbActionCreateShip::DbActionCreateShip(Database::Trader* owner, Database::Hideout* location, std::uint32_t shipType,
                                       bool flag)
    : Sv2ClAction(kType)
{
    set(Core::makeRef<Database::Ship>().get(), owner, location, shipType, flag);
}

DbActionCreateShip::~DbActionCreateShip() = default;

void DbActionCreateShip::set(Database::Ship* ship, Database::Trader* owner, Database::Hideout* location,
                             std::uint32_t shipType, bool flag)
{
    if (m_ship || ship == nullptr || owner == nullptr || location == nullptr || shipTypeData(shipType) == nullptr) {
        return;
    }
    m_ship = ship;
    m_owner = owner;
    m_location = location;
    m_shipType = static_cast<std::uint8_t>(shipType);
    m_flag = flag;
}

void DbActionCreateShip::execute(ActionContext&)
{
    const ShipTypeData* type = shipTypeData(m_shipType);
    if (type == nullptr || !m_ship) {
        return;
    }
    Database::Ship& ship = *m_ship;
    // A ship without a location is made without being laid up anywhere.
    if (m_location) {
        ShipPlaces::layUp(ship, *m_location);
    }
    ship.setOwner(m_owner.get());
    const std::uint8_t guns = type->gunCount(0);
    ship.setValueS(static_cast<std::uint16_t>(guns * DbAccess::ShipRuleValues::current().crewmenAtGun()));
    ship.setType(m_shipType);
    ship.setCapacity(static_cast<std::uint16_t>(type->capacity));
    ship.setSpeed(static_cast<float>(type->speedMax));
    ship.setMaximumHitPoints(type->maxHp);
    ship.setHitPoints(type->maxHp);
    ship.setValueByte(guns);
    ship.setByteT(0);
    ship.setFlagByte(static_cast<std::uint8_t>(type->riverValue & kRiverBit));
}

void DbActionCreateShip::write(Translation& translation, ActionWriter& out) const
{
    if (!m_ship || m_shipType == kNoShip) {
        out.u8(kNoShip);
        return;
    }
    out.u8(m_shipType);
    out.created(translation, *m_ship);
    out.id(m_location.get());
    out.id(m_owner.get());
    out.boolean(m_flag);
}

void DbActionCreateShip::read(Translation& translation, ActionReader& in)
{
    m_shipType = in.u8();
    if (m_shipType == kNoShip) {
        return;
    }
    in.created(translation, m_ship);
    in.id(translation, m_location);
    in.id(translation, m_owner);
    m_flag = in.boolean();
}

} // namespace Shared
