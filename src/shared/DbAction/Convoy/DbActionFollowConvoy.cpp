#include "shared/DbAction/Convoy/DbActionFollowConvoy.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionFollowConvoy::DbActionFollowConvoy() : Sv2ClAction(kType) {}

DbActionFollowConvoy::DbActionFollowConvoy(Database::Convoy* convoy, Database::Convoy* followed)
    : Sv2ClAction(kType), m_convoy(convoy), m_followed(followed)
{
}

// ref Convoy; ref Convoy (followed)
void DbActionFollowConvoy::write(Translation& translation, ActionWriter& out) const
{
    out.ref(translation, m_convoy.get());
    out.ref(translation, m_followed.get());
}

void DbActionFollowConvoy::read(Translation& translation, ActionReader& in)
{
    in.ref(translation, m_convoy);
    in.ref(translation, m_followed);
}

void DbActionFollowConvoy::execute(ActionContext&)
{
    if (m_convoy) {
        m_convoy->setFollowTarget(m_followed.get());
    }
}

} // namespace Shared
