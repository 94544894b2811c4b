#include "shared/DbAction/Event/DbActionEventWorldTrekAttackCreate.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionEventWorldTrekAttackCreate::DbActionEventWorldTrekAttackCreate() : Sv2ClAction(kType) {}

DbActionEventWorldTrekAttackCreate::DbActionEventWorldTrekAttackCreate(Database::World* world, Database::Trek* trek,
                                                                       std::uint32_t dueTime, std::uint8_t value)
    : Sv2ClAction(kType), m_attack(Core::makeRef<Database::EventWorldTrekAttack>()), m_world(world), m_trek(trek),
      m_dueTime(dueTime), m_value(value)
{
}

void DbActionEventWorldTrekAttackCreate::execute(ActionContext&)
{
    if (!m_world || !m_attack) {
        return;
    }
    m_world->worldEvents().emplace_back(m_attack.get());
    m_attack->trek = m_trek;
    m_attack->value = m_value;
    m_attack->setDueTime(m_dueTime);
}

void DbActionEventWorldTrekAttackCreate::write(Translation& translation, ActionWriter& out) const
{
    if (m_attack) {
        out.created(translation, *m_attack);
    } else {
        out.u32(0);
    }
    out.id(m_world.get());
    out.id(m_trek.get());
    out.u32(m_dueTime);
    out.u8(m_value);
}

void DbActionEventWorldTrekAttackCreate::read(Translation& translation, ActionReader& in)
{
    in.created(translation, m_attack);
    in.id(translation, m_world);
    in.id(translation, m_trek);
    m_dueTime = in.u32();
    m_value = in.u8();
}

} // namespace Shared
