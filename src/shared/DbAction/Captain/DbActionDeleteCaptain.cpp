/*
 * Takes a captain out of the place that still names him, then releases his own references. His
 * town is looked at first; a convoy is considered only when he has no town.
 */
#include "shared/DbAction/Captain/DbActionDeleteCaptain.h"

#include "database/Fleet/Convoy.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"

namespace Shared {

DbActionDeleteCaptain::DbActionDeleteCaptain(Database::Captain* captain) : m_captain(captain) {}

void DbActionDeleteCaptain::execute(ActionContext&)
{
    if (!m_captain) {
        return;
    }
    Database::Captain& captain = *m_captain;
    if (Database::Town* town = captain.town()) {
        if (town->dataPart) {
            auto& captains = town->dataPart->captains;
            const std::size_t index = Database::indexOf(captains, &captain);
            // An index at or past the size means he is not listed.
            if (index < captains.size()) {
                Database::removeUnordered(captains, index);
            }
        }
    } else if (Database::Convoy* convoy = captain.convoy(); convoy != nullptr && convoy->captain() == &captain) {
        // Only if the convoy still names him, so another captain in command stays.
        convoy->setCaptain(nullptr);
    }
    captain.dropReferences();
}

} // namespace Shared
