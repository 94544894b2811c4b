#include "shared/DbAction/Convoy/DbActionCreateConvoy.h"

#include "database/HideoutData.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

namespace {
constexpr std::uint8_t kInLocation = 1;
}

DbActionCreateConvoy::DbActionCreateConvoy(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

void DbActionCreateConvoy::set(SeaMap* seaMap, Database::Captain* captain, Database::Trader* owner,
                               Database::Hideout* location, Database::SeaMapCell position, std::uint8_t kind,
                               std::uint8_t selectingPlayer, std::uint16_t nameValue, Database::Ship* ship)
{
    if (m_seaMap != nullptr) {
        return;
    }
    m_seaMap = seaMap;
    m_convoy = Core::makeRef<Database::Convoy>();
    m_cargo = Core::makeRef<Database::GoodsContainer>();
    m_captain = captain;
    m_owner = owner;
    m_location = location;
    m_position = position;
    m_kind = kind;
    m_selectingPlayer = selectingPlayer;
    m_nameValue = nameValue;
    if (ship != nullptr) {
        m_ships.emplace_back(ship);
    }
}

void DbActionCreateConvoy::addShip(Database::Ship* ship) { Database::appendUnique(m_ships, ship); }

// new Convoy; new GoodsContainer; ref Trader; ref Captain; count u8; count times ref Ship;
// location flag u8 [1: id location; else x u16, y u16]; kind u8; selecting player u8; name u16
void DbActionCreateConvoy::write(Translation& translation, ActionWriter& out) const
{
    if (m_convoy) {
        out.created(translation, *m_convoy);
    } else {
        out.u32(0);
    }
    if (m_cargo) {
        out.created(translation, *m_cargo);
    } else {
        out.u32(0);
    }
    out.ref(translation, m_owner.get());
    out.ref(translation, m_captain.get());
    const auto count = static_cast<std::uint8_t>(m_ships.size());
    out.u8(count);
    for (std::size_t i = 0; i < count; ++i) {
        out.ref(translation, m_ships[i].get());
    }
    if (m_location) {
        out.u8(kInLocation);
        out.id(m_location.get());
    } else {
        out.u8(0);
        out.u16(m_position.x);
        out.u16(m_position.y);
    }
    out.u8(m_kind);
    out.u8(m_selectingPlayer);
    out.u16(m_nameValue);
}

void DbActionCreateConvoy::read(Translation& translation, ActionReader& in)
{
    in.created(translation, m_convoy);
    in.created(translation, m_cargo);
    in.ref(translation, m_owner);
    in.ref(translation, m_captain);
    const std::uint8_t count = in.u8();
    if (in.checked() && count > in.remaining() / kShipBytes) {
        in.refuse(ActionStreamError::CountTooLarge);
        return;
    }
    m_ships.clear();
    for (std::uint8_t i = 0; i < count && !in.failed(); ++i) {
        Core::RefPtr<Database::Ship> ship;
        in.ref(translation, ship);
        m_ships.push_back(std::move(ship));
    }
    if (in.booleanOne()) {
        in.id(translation, m_location);
    } else {
        m_position.x = in.u16();
        m_position.y = in.u16();
    }
    m_kind = in.u8();
    m_selectingPlayer = in.u8();
    m_nameValue = in.u16();
}

void DbActionCreateConvoy::execute(ActionContext&)
{
    if (!m_convoy) {
        return;
    }
    Database::Convoy& convoy = *m_convoy;
    convoy.initialize(m_owner.get(), m_cargo.get(), static_cast<std::int16_t>(m_nameValue));
    if (m_owner) {
        Database::appendUnique(m_owner->convoys, &convoy);
    }
    for (const auto& ship : m_ships) {
        if (ship) {
            convoy.addShip(ship.get());
            ship->setConvoy(&convoy);
            ship->setOwner(m_owner.get());
        }
    }
    if (m_captain) {
        if (Database::Town* town = m_captain->town(); town != nullptr && town->dataPart) {
            auto& captains = town->dataPart->captains;
            const std::size_t index = Database::indexOf(captains, m_captain.get());
            if (index < captains.size()) {
                Database::removeUnordered(captains, index);
            }
        }
        m_captain->assignCommand(&convoy);
        convoy.setCaptain(m_captain.get());
    }
    // The kind is kept in the record's state word.
    ConvoyChanges::setOrder(convoy, m_kind);
    if (m_location) {
        ConvoyChanges::setState(convoy, m_kind == 1 || m_kind == 2 ? 0 : ConvoyChanges::kStateNew);
        convoy.setLocation(m_location.get());
        if (m_location->dataPart) {
            m_location->dataPart->convoys.emplace_back(&convoy);
        }
        return;
    }
    ConvoyChanges::setState(convoy, ConvoyChanges::kStateAtSea);
    if (m_seaMap != nullptr) {
        m_seaMap->addConvoy(&convoy, m_position, 0.0f);
    }
    convoy.mover().stop();
}

} // namespace Shared
