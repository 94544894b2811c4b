#include "shared/DbAction/Hideout/DbActionClanToHistory.h"

#include "database/PirateInfo.h"
#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionClanToHistory::DbActionClanToHistory() : Sv2ClAction(kType) {}

DbActionClanToHistory::DbActionClanToHistory(Database::Trader* trader, Database::Dataset* victor, std::int32_t time)
    : Sv2ClAction(kType), m_trader(trader), m_victor(victor), m_time(time)
{
}

void DbActionClanToHistory::execute(ActionContext&)
{
    if (!m_trader) {
        return;
    }
    if (Database::PirateInfo* info = m_trader->pirateInfo.get()) {
        info->close(m_victor.get(), static_cast<std::uint32_t>(m_time));
        m_trader->markChanged(Database::Trader::kPirateInfoChanged);
        if (m_trader->world) {
            auto& history = m_trader->world->pirates().clanHistory;
            history.emplace_back(info);
            if (history.size() > kHistoryLength) {
                Database::removeOrdered(history, 0);
            }
        }
    }
    m_trader->pirateInfo.reset();
}

void DbActionClanToHistory::write(Translation&, ActionWriter& out) const
{
    out.id(m_trader.get());
    out.id(m_victor.get());
    out.s32(m_time);
}

void DbActionClanToHistory::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trader);
    in.id(translation, m_victor);
    m_time = in.s32();
}

} // namespace Shared
