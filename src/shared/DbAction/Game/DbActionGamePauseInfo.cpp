/*
 * Carries a slot and its value to readers; executing changes nothing.
 */
#include "shared/DbAction/Game/DbActionGamePauseInfo.h"

namespace Shared {

DbActionGamePauseInfo::DbActionGamePauseInfo(std::uint8_t slot, std::int32_t value) : m_slot(slot), m_value(value) {}

} // namespace Shared
