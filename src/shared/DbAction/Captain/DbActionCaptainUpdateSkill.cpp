/*
 * Raises one skill of a captain and brings his convoy up to date. A null captain or a skill index
 * of 4 or more changes nothing.
 */
#include "shared/DbAction/Captain/DbActionCaptainUpdateSkill.h"

#include "database/Fleet/Convoy.h"

namespace Shared {

DbActionCaptainUpdateSkill::DbActionCaptainUpdateSkill(Database::Captain* captain, std::uint8_t level)
    : m_captain(captain), m_level(level)
{
}

DbActionCaptainUpdateSkill::DbActionCaptainUpdateSkill(Database::Captain* captain, std::uint8_t skill,
                                                       std::uint8_t level)
    : m_captain(captain), m_skill(skill), m_level(level)
{
}

void DbActionCaptainUpdateSkill::execute(ActionContext&)
{
    if (!m_captain || m_skill >= kSkills) {
        return;
    }
    Database::Captain& captain = *m_captain;
    // At level 2 a request for 3 stores 3.0; a request for 2 leaves the stored value, with any
    // fraction, alone.
    if (Database::Captain::levelOf(captain.getSkill(m_skill)) < m_level) {
        captain.setSkill(m_skill, static_cast<float>(m_level));
    }
    // The convoy is recalculated even when the skill did not rise.
    if (m_skill == Database::Captain::kSailingSkill) {
        if (Database::Convoy* convoy = captain.convoy()) {
            convoy->recalculate();
        }
    }
}

} // namespace Shared
