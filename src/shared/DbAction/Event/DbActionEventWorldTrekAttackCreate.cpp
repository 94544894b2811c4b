/*
 * Enters a new trek attack in the world's event list and fills in its trek, value and due time.
 */
#include "shared/DbAction/Event/DbActionEventWorldTrekAttackCreate.h"

namespace Shared {

// The record is made here, at construction; execute only enters and fills it.
DbActionEventWorldTrekAttackCreate::DbActionEventWorldTrekAttackCreate(Database::World* world, Database::Trek* trek,
                                                                       std::uint32_t dueTime, std::uint8_t value)
    : m_attack(Core::makeRef<Database::EventWorldTrekAttack>()), m_world(world), m_trek(trek),
      m_dueTime(dueTime), m_value(value)
{
}

void DbActionEventWorldTrekAttackCreate::execute(ActionContext&)
{
    // The trek is not checked: a null one is stored as it is.
    if (!m_world || !m_attack) {
        return;
    }
    m_world->worldEvents().emplace_back(m_attack.get());
    m_attack->trek = m_trek;
    m_attack->value = m_value;
    m_attack->setDueTime(m_dueTime);
}

} // namespace Shared
