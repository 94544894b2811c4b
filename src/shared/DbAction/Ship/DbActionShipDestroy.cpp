#include "shared/DbAction/Ship/DbActionShipDestroy.h"

#include "database/Ship.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Ship/ShipPlaces.h"

#include <algorithm>

namespace Shared {

DbActionShipDestroy::DbActionShipDestroy() : Sv2ClAction(kType) {}

DbActionShipDestroy::DbActionShipDestroy(Database::Ship* ship) : Sv2ClAction(kType)
{
    addShip(ship);
}

DbActionShipDestroy::~DbActionShipDestroy() = default;

void DbActionShipDestroy::addShip(Database::Ship* ship)
{
    if (ship == nullptr || m_ships.size() >= kMaxShips ||
        std::find(m_ships.begin(), m_ships.end(), ship) != m_ships.end()) {
        return;
    }
    m_ships.emplace_back(ship);
}

void DbActionShipDestroy::execute(ActionContext&)
{
    for (auto it = m_ships.rbegin(); it != m_ships.rend(); ++it) {
        if (Database::Ship* ship = it->get()) {
            ShipPlaces::leaveConvoyList(*ship);
            ShipPlaces::leaveLaidUpList(*ship);
            ship->releaseReferences();
        }
    }
}

void DbActionShipDestroy::write(Translation& translation, ActionWriter& out) const
{
    out.u8(static_cast<std::uint8_t>(m_ships.size()));
    for (const Core::RefPtr<Database::Ship>& ship : m_ships) {
        const std::uint32_t id = translation.getId(*ship);
        out.u32(id);
        translation.removeId(id);
    }
}

void DbActionShipDestroy::read(Translation& translation, ActionReader& in)
{
    const std::uint8_t count = in.u8();
    for (std::uint8_t i = 0; i < count && !in.failed(); ++i) {
        Core::RefPtr<Database::Ship> ship;
        const std::uint32_t id = in.u32();
        if (in.failed()) {
            return;
        }
        if (Database::Data* record = translation.find(id)) {
            ship = dynamic_cast<Database::Ship*>(record);
            if (!ship && in.checked()) {
                in.refuse(ActionStreamError::WrongClass);
                return;
            }
            if (ship) {
                translation.removeId(id);
            }
        }
        m_ships.push_back(std::move(ship));
    }
}

} // namespace Shared
