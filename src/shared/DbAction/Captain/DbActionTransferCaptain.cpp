/*
 * Moves a captain to a town or to a convoy, the town winning when both are given. For a town he
 * gives up the command he holds and joins the town's list; for a convoy he leaves his town's list
 * and both records are linked to each other. With neither, nothing changes.
 */
#include "shared/DbAction/Captain/DbActionTransferCaptain.h"

#include "database/SeaMap/HideoutData.h"

namespace Shared {

DbActionTransferCaptain::DbActionTransferCaptain(Database::Captain* captain, Database::Town* town,
                                                 Database::Convoy* convoy)
    : m_captain(captain), m_town(town), m_convoy(convoy)
{
}

void DbActionTransferCaptain::execute(ActionContext&)
{
    if (!m_captain) {
        return;
    }
    Database::Captain& captain = *m_captain;
    // Keeps the captain alive while the records that refer to him let go.
    const Core::RefPtr<Database::Captain> hold(&captain);
    if (m_town) {
        if (Database::Convoy* commanded = captain.convoy(); commanded != nullptr && commanded->captain() == &captain) {
            commanded->setCaptain(nullptr);
        }
        captain.setTown(m_town.get());
        if (m_town->dataPart) {
            Database::appendUnique(m_town->dataPart->captains, &captain);
        }
        return;
    }
    if (!m_convoy) {
        return;
    }
    // Done before assignCommand, while town() still names the place he leaves.
    if (Database::Town* town = captain.town(); town != nullptr && town->dataPart) {
        auto& captains = town->dataPart->captains;
        const std::size_t index = Database::indexOf(captains, &captain);
        if (index < captains.size()) {
            Database::removeUnordered(captains, index);
        }
    }
    captain.assignCommand(m_convoy.get());
    m_convoy->setCaptain(&captain);
}

} // namespace Shared
