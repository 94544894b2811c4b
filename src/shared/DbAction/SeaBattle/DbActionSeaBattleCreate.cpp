/*
 * Builds a sea battle and starts it. Before execution, shipSlot picks each side's ships and the
 * setters fill in parties, points and wind. Execution then initializes the battle, adds it to the
 * world, moves the parties from the sea map into the battle state, binds the chosen ships to
 * battle ships and places the fleets. Without a sea map the map steps are skipped, but the rest
 * still runs.
 */
#include "shared/DbAction/SeaBattle/DbActionSeaBattleCreate.h"

#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/SeaBattle/BattleConvoyFields.h"
#include "shared/Map/SeaMap.h"
#include "shared/SeaBattle/SeaBattleFields.h"
#include "shared/SeaBattle/SeaBattleShipMotion.h"

#include <utility>

namespace Shared {

DbActionSeaBattleCreate::DbActionSeaBattleCreate(Database::World* world, Database::Convoy* partyA,
                                                 Database::Convoy* partyB, std::uint8_t kind)
    : m_battle(Core::makeRef<Database::SeaBattle>())
    , m_world(world)
    , m_partyA(partyA)
    , m_partyB(partyB)
    , m_kind(kind)
{
}

DbActionSeaBattleCreate::~DbActionSeaBattleCreate() = default;

// Keeps the side's slots sorted by ranking while it walks the convoy, so the weakest chosen ship
// is in the last slot. A base that leaves fewer than three slots is refused: 3 fits, since 3 + 3
// is 6, but 4 does not.
bool DbActionSeaBattleCreate::shipSlot(Database::Convoy* convoy, std::uint32_t base)
{
    if (convoy == nullptr || base + kSlotsPerSide > kSlots) {
        return false;
    }
    const auto ranking = [this](std::size_t i) { return shipRanking(*m_ships[i]); };
    // The ship just put at i moves up past every ship of a smaller ranking.
    const auto moveUp = [&](std::size_t i) {
        // The comparison is strict, so ships of equal ranking keep the convoy's order. Stopping at
        // base keeps side B's ships out of side A's slots.
        while (i > base && ranking(i) > ranking(i - 1)) {
            std::swap(m_ships[i], m_ships[i - 1]);
            --i;
        }
    };
    std::uint32_t taken = 0;
    for (const Core::RefPtr<Database::Ship>& ship : convoy->ships()) {
        if (!ship || !ship->flag()) {
            continue;
        }
        if (taken < kSlotsPerSide) {
            const std::size_t i = base + taken++;
            m_ships[i] = ship;
            m_slots[i] = Core::makeRef<Database::SeaBattleShip>();
            moveUp(i);
        } else {
            const std::size_t last = base + kSlotsPerSide - 1;
            // Once the side is full, a ship must beat the weakest one to get in. Rankings 5, 9, 7
            // fill the slots as 9, 7, 5; a following 8 replaces the 5 and moves up, giving 9, 8,
            // 7.
            if (shipRanking(*ship) > ranking(last)) {
                m_ships[last] = ship;
                moveUp(last);
            }
        }
    }
    const Database::Trader* owner = convoy->owner();
    return taken > 0 || (owner != nullptr && owner->kind == Database::Trader::kHumanPlayer);
}

void DbActionSeaBattleCreate::setParties(Database::Convoy* partyA, Database::Convoy* partyB, std::uint8_t kind)
{
    m_partyA = partyA;
    m_partyB = partyB;
    m_kind = kind;
}

void DbActionSeaBattleCreate::setFirstPoint(float x, float y, float angle)
{
    m_firstX = x;
    m_firstY = y;
    m_firstAngle = angle;
}

void DbActionSeaBattleCreate::setSecondPoint(float x, float y, float angle)
{
    m_secondX = x;
    m_secondY = y;
    m_secondAngle = angle;
}

void DbActionSeaBattleCreate::execute(ActionContext& context)
{
    if (!m_battle || !m_partyA || !m_partyB) {
        return;
    }
    Database::SeaBattle& battle = *m_battle;
    Database::Convoy& partyA = *m_partyA;
    Database::Convoy& partyB = *m_partyB;
    // Only the value's low byte travels; the server keeps what the clients read.
    battle.initialize(m_world.get(), &partyA, &partyB, m_kind, static_cast<std::uint8_t>(m_value));
    if (m_world) {
        m_world->seaBattles().push_back(m_battle);
    }
    SeaMap* seaMap = context.seaMap();
    if (seaMap != nullptr) {
        // The battle's marker takes B's cell, which DbActionSeaBattleDestroy later reads as the
        // place where parties return.
        seaMap->insertNode(battle.mapNode(), partyB.mover().cell());
    }
    if (seaMap != nullptr && isOnSeaMap(partyA)) {
        seaMap->removeConvoy(&partyA);
    }
    setConvoyBattleState(partyA, kConvoyInSeaBattle);
    if (isOnSeaMap(partyB)) {
        if (seaMap != nullptr) {
            seaMap->removeConvoy(&partyB);
        }
    } else if (partyB.location() != nullptr && m_kind == Database::SeaBattle::kKindTownAttack) {
        leaveLocationList(partyB);
        partyB.setLocation(nullptr);
    }
    setConvoyBattleState(partyB, kConvoyInSeaBattle);

    for (std::size_t i = 0; i < kSlots; ++i) {
        if (m_slots[i]) {
            // Battle ships stay unbound until here, which is why shipSlot can swap ships without
            // touching the slots.
            m_slots[i]->initialize(&battle, m_ships[i].get());
            battle.ships().push_back(m_slots[i]);
        }
    }
    // Placement receives the ships only through the battle, so its ship list must be filled by
    // now.
    seaBattlePlaceFleets(context.rules(), {m_secondX, m_secondY}, {m_firstX, m_firstY}, battle, m_firstAngle,
                         m_secondAngle);
    battle.setWind(m_windAngle);
}

} // namespace Shared
