#include "shared/DbAction/Captain/DbActionTransferCaptain.h"

#include "database/HideoutData.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionTransferCaptain::DbActionTransferCaptain() : Sv2ClAction(kType) {}

DbActionTransferCaptain::DbActionTransferCaptain(Database::Captain* captain, Database::Town* town,
                                                 Database::Convoy* convoy)
    : Sv2ClAction(kType), m_captain(captain), m_town(town), m_convoy(convoy)
{
}

// id Captain; id Town; id Convoy
void DbActionTransferCaptain::write(Translation&, ActionWriter& out) const
{
    out.id(m_captain.get());
    out.id(m_town.get());
    out.id(m_convoy.get());
}

void DbActionTransferCaptain::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_captain);
    in.id(translation, m_town);
    in.id(translation, m_convoy);
}

void DbActionTransferCaptain::execute(ActionContext&)
{
    if (!m_captain) {
        return;
    }
    Database::Captain& captain = *m_captain;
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
