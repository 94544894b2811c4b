/*
 * Builds a new convoy in two phases. First set and addShip collect the parts, or the stream
 * supplies them; then execute links convoy, owner, ships and captain to each other. Last, it
 * places the convoy in its location or, without one, on the sea map.
 */
#include "shared/DbAction/Convoy/DbActionCreateConvoy.h"

#include "database/SeaMap/HideoutData.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

void DbActionCreateConvoy::set(Database::Captain* captain, Database::Trader* owner, Database::Hideout* location,
                               Database::SeaMapCell position, std::uint8_t kind, std::uint8_t selectingPlayer,
                               std::uint16_t nameValue, Database::Ship* ship)
{
    if (m_convoy) {
        return;
    }
    m_convoy = Core::makeRef<Database::Convoy>();
    m_cargo = Core::makeRef<Database::GoodsContainer>();
    m_captain = captain;
    m_owner = owner;
    m_location = location;
    m_position = position;
    m_kind = kind;
    m_selectingPlayer = selectingPlayer;
    m_nameValue = nameValue;
    // Without a first ship the list stays empty until addShip fills it.
    if (ship != nullptr) {
        m_ships.emplace_back(ship);
    }
}

void DbActionCreateConvoy::addShip(Database::Ship* ship) { Database::appendUnique(m_ships, ship); }

void DbActionCreateConvoy::execute(ActionContext& context)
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
        // The list can hold empty places, which are skipped.
        if (ship) {
            convoy.addShip(ship.get());
            ship->setConvoy(&convoy);
            ship->setOwner(m_owner.get());
        }
    }
    if (m_captain) {
        // The captain's town is asked for before assignCommand gives him his new post, so that he
        // leaves that town's captain list.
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
        // Kinds 1 and 2 start in state 0 and any other in kStateNew, so kind 0 gives kStateNew.
        ConvoyChanges::setState(convoy, m_kind == 1 || m_kind == 2 ? 0 : ConvoyChanges::kStateNew);
        convoy.setLocation(m_location.get());
        if (m_location->dataPart) {
            m_location->dataPart->convoys.emplace_back(&convoy);
        }
        // A convoy with a location is complete here and must not go on to the sea map part below.
        return;
    }
    // The state becomes at sea even when the context has no sea map to place the convoy on.
    ConvoyChanges::setState(convoy, ConvoyChanges::kStateAtSea);
    if (SeaMap* seaMap = context.seaMap()) {
        seaMap->addConvoy(&convoy, m_position, 0.0f);
    }
    convoy.mover().stop();
}

} // namespace Shared
