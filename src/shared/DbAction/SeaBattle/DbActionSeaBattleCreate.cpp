#include "shared/DbAction/SeaBattle/DbActionSeaBattleCreate.h"

#include "database/Convoy.h"
#include "database/SeaBattle.h"
#include "database/SeaBattleShip.h"
#include "database/Ship.h"
#include "database/Trader.h"
#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/SeaBattle/BattleConvoyFields.h"
#include "shared/Map/SeaMap.h"
#include "shared/SeaBattle/SeaBattleFields.h"
#include "shared/SeaBattle/SeaBattleShipMotion.h"

#include <utility>

namespace Shared {

DbActionSeaBattleCreate::DbActionSeaBattleCreate(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

DbActionSeaBattleCreate::DbActionSeaBattleCreate(SeaMap* seaMap, Database::World* world,
                                                 Database::Convoy* partyA, Database::Convoy* partyB,
                                                 std::uint8_t kind)
    : Sv2ClAction(kType)
    , m_seaMap(seaMap)
    , m_battle(Core::makeRef<Database::SeaBattle>())
    , m_world(world)
    , m_partyA(partyA)
    , m_partyB(partyB)
    , m_kind(kind)
{
}

DbActionSeaBattleCreate::~DbActionSeaBattleCreate() = default;

bool DbActionSeaBattleCreate::shipSlot(Database::Convoy* convoy, std::uint32_t base)
{
    if (convoy == nullptr || base + kSlotsPerSide > kSlots) {
        return false;
    }
    const auto ranking = [this](std::size_t i) { return shipRanking(*m_ships[i]); };
    // The ship just put at i moves up past every ship of a smaller ranking.
    const auto moveUp = [&](std::size_t i) {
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
            if (shipRanking(*ship) > ranking(last)) {
                m_ships[last] = ship;
                moveUp(last);
            }
        }
    }
    const Database::Trader* owner = convoy->owner();
    return taken > 0 || (owner != nullptr && owner->kind == Database::Trader::kHumanPlayer);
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

void DbActionSeaBattleCreate::execute(ActionContext&)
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
    if (m_seaMap != nullptr) {
        m_seaMap->insertNode(battle.mapNode(), partyB.mover().cell());
    }
    if (m_seaMap != nullptr && isOnSeaMap(partyA)) {
        m_seaMap->removeConvoy(&partyA);
    }
    setConvoyBattleState(partyA, kConvoyInSeaBattle);
    if (isOnSeaMap(partyB)) {
        if (m_seaMap != nullptr) {
            m_seaMap->removeConvoy(&partyB);
        }
    } else if (partyB.location() != nullptr && m_kind == Database::SeaBattle::kKindTownAttack) {
        leaveLocationList(partyB);
        partyB.setLocation(nullptr);
    }
    setConvoyBattleState(partyB, kConvoyInSeaBattle);

    for (std::size_t i = 0; i < kSlots; ++i) {
        if (m_slots[i]) {
            m_slots[i]->initialize(&battle, m_ships[i].get());
            battle.ships().push_back(m_slots[i]);
        }
    }
    seaBattlePlaceFleets({m_secondX, m_secondY}, {m_firstX, m_firstY}, battle, m_firstAngle, m_secondAngle);
    battle.setWind(m_windAngle);
}

// new SeaBattle; ref World; ref Convoy A; ref Convoy B; first x, y, angle, second x, y, angle,
// wind angle f32; six slots: new SeaBattleShip then ref Ship, or u32 0; kind u8; value u8
void DbActionSeaBattleCreate::write(Translation& translation, ActionWriter& out) const
{
    if (m_battle) {
        out.created(translation, *m_battle);
    } else {
        out.u32(0);
    }
    out.ref(translation, m_world.get());
    out.ref(translation, m_partyA.get());
    out.ref(translation, m_partyB.get());
    for (const float value : {m_firstX, m_firstY, m_firstAngle, m_secondX, m_secondY, m_secondAngle, m_windAngle}) {
        out.f32(value);
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (m_slots[i]) {
            out.created(translation, *m_slots[i]);
            out.ref(translation, m_ships[i].get());
        } else {
            out.u32(0);
        }
    }
    out.u8(m_kind);
    out.u8(static_cast<std::uint8_t>(m_value));
}

void DbActionSeaBattleCreate::read(Translation& translation, ActionReader& in)
{
    if (const std::uint32_t id = in.u32(); id != 0) {
        in.created(translation, id, m_battle);
    }
    in.ref(translation, m_world);
    in.ref(translation, m_partyA);
    in.ref(translation, m_partyB);
    for (float* value : {&m_firstX, &m_firstY, &m_firstAngle, &m_secondX, &m_secondY, &m_secondAngle, &m_windAngle}) {
        *value = in.f32();
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (const std::uint32_t id = in.u32(); id != 0) {
            in.created(translation, id, m_slots[i]);
            in.ref(translation, m_ships[i]);
        }
    }
    m_kind = in.u8();
    m_value = in.u8();
}

} // namespace Shared
