#include "shared/DbAction/Player/DbActionPlayerConvoyToSlot.h"

#include "database/PlayerData.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionPlayerConvoyToSlot::DbActionPlayerConvoyToSlot() : Sv2ClAction(kType) {}

DbActionPlayerConvoyToSlot::DbActionPlayerConvoyToSlot(Database::Trader* trader, Database::Convoy* convoy,
                                                       std::uint8_t slot)
    : Sv2ClAction(kType), m_trader(trader), m_convoy(convoy), m_slot(slot)
{
}

void DbActionPlayerConvoyToSlot::execute(ActionContext&)
{
    if (m_trader && m_trader->playerData && m_slot < Database::PlayerData::kQuickSlotCount) {
        m_trader->playerData->setConvoyInSlot(m_slot, m_convoy.get());
    }
}

void DbActionPlayerConvoyToSlot::write(Translation&, ActionWriter& out) const
{
    out.id(m_trader.get());
    out.id(m_convoy.get());
    out.u8(m_slot);
}

void DbActionPlayerConvoyToSlot::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trader);
    in.id(translation, m_convoy);
    m_slot = in.u8();
}

} // namespace Shared
