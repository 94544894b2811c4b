#include "shared/DbAction/Event/DbActionEventExpeditionCreate.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

DbActionEventExpeditionCreate::DbActionEventExpeditionCreate(SeaMap* seaMap) : Sv2ClAction(kType), m_seaMap(seaMap)
{
}

DbActionEventExpeditionCreate::DbActionEventExpeditionCreate(SeaMap* seaMap, Database::Convoy* convoy,
                                                             Database::World* world)
    : Sv2ClAction(kType), m_seaMap(seaMap), m_expedition(Core::makeRef<Database::EventWorldExpedition>()),
      m_world(world), m_convoy(convoy), m_dueTime(world != nullptr ? world->worldTime() : 0)
{
}

void DbActionEventExpeditionCreate::setStart(Database::SeaMapCell cell, const CargoValues& cargo,
                                             std::uint32_t dueTime, std::uint16_t value, std::uint8_t firstByte,
                                             std::uint8_t secondByte)
{
    m_cell = cell;
    m_cargo = cargo;
    m_dueTime = dueTime;
    m_value = value;
    m_firstByte = firstByte;
    m_secondByte = secondByte;
}

void DbActionEventExpeditionCreate::execute(ActionContext&)
{
    if (!m_expedition || !m_convoy || !m_world) {
        return;
    }
    m_world->worldEvents().emplace_back(m_expedition.get());
    m_expedition->start(m_convoy->owner(), m_convoy.get(), m_cell, m_cargo, m_world->worldTime(), m_value,
                        m_firstByte, m_secondByte);
    m_expedition->setDueTime(m_dueTime);
    m_expedition->copyConvoyName();
    m_convoy->mover().stop();
    if (m_seaMap != nullptr) {
        m_seaMap->removeConvoy(m_convoy.get());
    }
    m_convoy->setMode(kStateExpedition);
}

void DbActionEventExpeditionCreate::write(Translation& translation, ActionWriter& out) const
{
    if (m_expedition) {
        out.created(translation, *m_expedition);
    } else {
        out.u32(0);
    }
    out.id(m_world.get());
    out.id(m_convoy.get());
    out.u16(m_cell.x);
    out.u16(m_cell.y);
    for (const std::uint32_t value : m_cargo) {
        out.u32(value);
    }
    out.u32(m_dueTime);
    out.u16(m_value);
    out.u8(m_firstByte);
    out.u8(m_secondByte);
}

void DbActionEventExpeditionCreate::read(Translation& translation, ActionReader& in)
{
    in.created(translation, m_expedition);
    in.id(translation, m_world);
    in.id(translation, m_convoy);
    m_cell.x = in.u16();
    m_cell.y = in.u16();
    for (std::uint32_t& value : m_cargo) {
        value = in.u32();
    }
    m_dueTime = in.u32();
    m_value = in.u16();
    m_firstByte = in.u8();
    m_secondByte = in.u8();
}

} // namespace Shared
