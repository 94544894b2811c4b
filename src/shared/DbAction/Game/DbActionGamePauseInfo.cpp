#include "shared/DbAction/Game/DbActionGamePauseInfo.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionGamePauseInfo::DbActionGamePauseInfo() : Sv2ClAction(kType) {}

DbActionGamePauseInfo::DbActionGamePauseInfo(std::uint8_t slot, std::int32_t value)
    : Sv2ClAction(kType), m_slot(slot), m_value(value)
{
}

// slot u8; value s32
void DbActionGamePauseInfo::write(Translation&, ActionWriter& out) const
{
    out.u8(m_slot);
    out.s32(m_value);
}

void DbActionGamePauseInfo::read(Translation&, ActionReader& in)
{
    m_slot = in.u8();
    m_value = in.s32();
}

} // namespace Shared
