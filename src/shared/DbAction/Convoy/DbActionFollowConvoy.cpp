#include "shared/DbAction/Convoy/DbActionFollowConvoy.h"


namespace Shared {

DbActionFollowConvoy::DbActionFollowConvoy(Database::Convoy* convoy, Database::Convoy* followed)
    : m_convoy(convoy), m_followed(followed)
{
}

void DbActionFollowConvoy::execute(ActionContext&)
{
    if (!m_convoy) {
        return;
    }
    m_convoy->setFollowTarget(m_followed.get());
    if (!m_followed) {
        // No convoy to follow ends the pursuit: the followed convoy goes with the target town.
        m_convoy->setTargetTown(nullptr);
    }
}

} // namespace Shared
