#include "shared/DbAction/Game/DbActionGameFlotsamTimer.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionGameFlotsamTimer::DbActionGameFlotsamTimer() : Sv2ClAction(kType) {}

DbActionGameFlotsamTimer::DbActionGameFlotsamTimer(Database::Flotsam* flotsam, std::int32_t expiry)
    : Sv2ClAction(kType), m_flotsam(flotsam), m_expiry(expiry)
{
}

// id Flotsam; expiry s32
void DbActionGameFlotsamTimer::write(Translation&, ActionWriter& out) const
{
    out.id(m_flotsam.get());
    out.s32(m_expiry);
}

void DbActionGameFlotsamTimer::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_flotsam);
    m_expiry = in.s32();
}

void DbActionGameFlotsamTimer::execute(ActionContext&)
{
    if (m_flotsam && m_flotsam->timerStep() == kUnset) {
        m_flotsam->setTimerStep(static_cast<std::uint32_t>(m_expiry));
    }
}

} // namespace Shared
