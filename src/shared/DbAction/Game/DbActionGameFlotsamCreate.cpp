#include "shared/DbAction/Game/DbActionGameFlotsamCreate.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionGameFlotsamCreate::DbActionGameFlotsamCreate(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap) {}

void DbActionGameFlotsamCreate::set(Database::World* world, Database::SeaMapCell cell, std::int32_t expiry,
                                    std::uint8_t kind)
{
    m_world = world;
    m_flotsam = Core::makeRef<Database::Flotsam>();
    m_cell = cell;
    m_expiry = expiry;
    m_kind = kind;
}

// ref World; new Flotsam; x u16; y u16; expiry s32; kind u8
void DbActionGameFlotsamCreate::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_world.get());
    if (m_flotsam) {
        out.created(translation, *m_flotsam);
    } else {
        out.u32(0);
    }
    out.u16(m_cell.x);
    out.u16(m_cell.y);
    out.s32(m_expiry);
    out.u8(m_kind);
}

void DbActionGameFlotsamCreate::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_world);
    in.createdUnder(translation, in.u32(), m_flotsam);
    m_cell.x = in.u16();
    m_cell.y = in.u16();
    m_expiry = in.s32();
    m_kind = in.u8();
}

void DbActionGameFlotsamCreate::execute(ActionContext&)
{
    if (!m_world || !m_flotsam) {
        return;
    }
    Database::Flotsam& flotsam = *m_flotsam;
    flotsam.initialize(m_kind, static_cast<std::uint32_t>(m_expiry), m_world.get());
    if (m_seaMap != nullptr) {
        flotsam.node().setRemoveFlag(0);
        m_seaMap->insertNode(flotsam.node(), m_cell);
    }
}

} // namespace Shared
