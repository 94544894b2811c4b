/*
 * Sends a convoy off on an expedition. The constructor makes the event and setStart supplies its
 * details; execute then lists the event with the world, starts it and moves the convoy from the
 * sea map into mode 11.
 */
#include "shared/DbAction/Event/DbActionEventExpeditionCreate.h"

#include "shared/DbAction/ActionContext.h"
#include "shared/Map/SeaMap.h"

namespace Shared {

// Without a world the due time starts at 0.
DbActionEventExpeditionCreate::DbActionEventExpeditionCreate(Database::Convoy* convoy, Database::World* world)
    : m_expedition(Core::makeRef<Database::EventWorldExpedition>()), m_world(world), m_convoy(convoy),
      m_dueTime(world != nullptr ? world->worldTime() : 0)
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

void DbActionEventExpeditionCreate::execute(ActionContext& context)
{
    if (!m_expedition || !m_convoy || !m_world) {
        return;
    }
    m_world->worldEvents().emplace_back(m_expedition.get());
    // The start time is the world's time at execution; m_dueTime is separate and set afterwards.
    m_expedition->start(m_convoy->owner(), m_convoy.get(), m_cell, m_cargo, m_world->worldTime(), m_value,
                        m_firstByte, m_secondByte);
    m_expedition->setDueTime(m_dueTime);
    m_expedition->copyConvoyName();
    m_convoy->mover().stop();
    if (SeaMap* seaMap = context.seaMap()) {
        seaMap->removeConvoy(m_convoy.get());
    }
    // Set with or without a sea map, so the mode does not depend on the context.
    m_convoy->setMode(kStateExpedition);
}

} // namespace Shared
