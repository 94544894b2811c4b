#include "shared/DbAction/Captain/DbActionCaptainUpdateSkill.h"

#include "database/Convoy.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionCaptainUpdateSkill::DbActionCaptainUpdateSkill() : Sv2ClAction(kType) {}

DbActionCaptainUpdateSkill::DbActionCaptainUpdateSkill(Database::Captain* captain, std::uint8_t level)
    : Sv2ClAction(kType), m_captain(captain), m_level(level)
{
}

DbActionCaptainUpdateSkill::DbActionCaptainUpdateSkill(Database::Captain* captain, std::uint8_t skill,
                                                       std::uint8_t level)
    : Sv2ClAction(kType), m_captain(captain), m_skill(skill), m_level(level)
{
}

// ref Captain (0 none); skill u8; level u8
void DbActionCaptainUpdateSkill::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_captain.get());
    out.u8(m_skill);
    out.u8(m_level);
}

void DbActionCaptainUpdateSkill::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_captain);
    m_skill = in.u8();
    m_level = in.u8();
}

void DbActionCaptainUpdateSkill::execute(ActionContext&)
{
    if (!m_captain || m_skill >= kSkills) {
        return;
    }
    Database::Captain& captain = *m_captain;
    if (Database::Captain::levelOf(captain.getSkill(m_skill)) < m_level) {
        captain.setSkill(m_skill, static_cast<float>(m_level));
    }
    if (m_skill == Database::Captain::kSailingSkill) {
        if (Database::Convoy* convoy = captain.convoy()) {
            convoy->recalculate();
        }
    }
}

} // namespace Shared
