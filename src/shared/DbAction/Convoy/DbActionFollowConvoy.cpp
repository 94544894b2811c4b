#include "shared/DbAction/Convoy/DbActionFollowConvoy.h"


namespace Shared {

DbActionFollowConvoy::DbActionFollowConvoy(Database::Convoy* convoy, Database::Convoy* followed)
    : m_convoy(convoy), m_followed(followed)
{
}

void DbActionFollowConvoy::execute(ActionContext&)
{
    if (m_convoy) {
        m_convoy->setFollowTarget(m_followed.get());
    }
}

} // namespace Shared
