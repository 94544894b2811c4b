/*
 * Puts a convoy, or none, into a quick slot of a trader that has player data.
 */
#include "shared/DbAction/Player/DbActionPlayerConvoyToSlot.h"

#include "database/Traders/PlayerData.h"

namespace Shared {

DbActionPlayerConvoyToSlot::DbActionPlayerConvoyToSlot(Database::Trader* trader, Database::Convoy* convoy,
                                                       std::uint8_t slot)
    : m_trader(trader), m_convoy(convoy), m_slot(slot)
{
}

void DbActionPlayerConvoyToSlot::execute(ActionContext&)
{
    // The slot can come from a stream, so its range is checked before it is used.
    if (m_trader && m_trader->playerData && m_slot < Database::PlayerData::kQuickSlotCount) {
        m_trader->playerData->setConvoyInSlot(m_slot, m_convoy.get());
    }
}

} // namespace Shared
