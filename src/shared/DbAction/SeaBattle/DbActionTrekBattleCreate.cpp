#include "shared/DbAction/SeaBattle/DbActionTrekBattleCreate.h"

#include "database/Trek.h"
#include "database/TrekBattle.h"
#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionTrekBattleCreate::DbActionTrekBattleCreate(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

DbActionTrekBattleCreate::DbActionTrekBattleCreate(SeaMap* seaMap, Database::World* world, Database::Trek* trek,
                                                   float value, std::uint8_t flag)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_world(world), m_trek(trek), m_value(value), m_flag(flag)
{
    if (world != nullptr) {
        m_trekBattle = Core::makeRef<Database::TrekBattle>();
    }
    if (trek != nullptr) {
        m_cell = trek->mover().cell();
    }
}

DbActionTrekBattleCreate::~DbActionTrekBattleCreate() = default;

void DbActionTrekBattleCreate::execute(ActionContext&)
{
    if (!m_world || !m_trekBattle) {
        return;
    }
    m_trekBattle->initialize(m_world.get(), m_trek.get(), m_value, m_flag);
    m_world->trekBattles().push_back(m_trekBattle);
    if (!m_trek || m_seaMap == nullptr) {
        return;
    }
    m_seaMap->insertNode(m_trekBattle->mapNode(), m_cell);
    if (m_trek->mover().isLinked()) {
        m_seaMap->removeObject(m_trek.get());
    }
}

// new TrekBattle; id World; id Trek; cell x u16, y u16; value f32; flag u8
void DbActionTrekBattleCreate::write(Translation& translation, ActionWriter& out) const
{
    if (m_trekBattle) {
        out.created(translation, *m_trekBattle);
    } else {
        out.u32(0);
    }
    out.id(m_world.get());
    out.id(m_trek.get());
    out.u16(m_cell.x);
    out.u16(m_cell.y);
    out.f32(m_value);
    out.u8(m_flag);
}

void DbActionTrekBattleCreate::read(Translation& translation, ActionReader& in)
{
    if (const std::uint32_t id = in.u32(); id != 0) {
        in.created(translation, id, m_trekBattle);
    }
    in.id(translation, m_world);
    in.id(translation, m_trek);
    m_cell.x = in.u16();
    m_cell.y = in.u16();
    m_value = in.f32();
    m_flag = in.u8();
}

} // namespace Shared
