/*
 * Sets up a new captain and gives him a place. The constructor makes the record, and execute fills
 * it, then puts him in the town or, without a town, in command of the convoy.
 */
#include "shared/DbAction/Captain/DbActionCreateCaptain.h"

#include "database/SeaMap/HideoutData.h"

namespace Shared {

DbActionCreateCaptain::DbActionCreateCaptain(Database::Town* town, const Database::ByteTriple& attributes,
                                             const Skills& skills, Database::Convoy* convoy)
    : m_town(town), m_convoy(convoy), m_captain(Core::makeRef<Database::Captain>()), m_attributes(attributes),
      m_skills(skills)
{
}

void DbActionCreateCaptain::execute(ActionContext&)
{
    if (!m_captain) {
        return;
    }
    Database::Captain& captain = *m_captain;
    captain.initialize(m_attributes, m_skills);
    if (!m_town) {
        if (m_convoy) {
            captain.assignCommand(m_convoy.get());
            m_convoy->setCaptain(&captain);
        }
        // With neither town nor convoy the captain is initialized but placed nowhere.
        return;
    }
    captain.setTown(m_town.get());
    if (m_town->dataPart) {
        Database::appendUnique(m_town->dataPart->captains, &captain);
    }
}

} // namespace Shared
