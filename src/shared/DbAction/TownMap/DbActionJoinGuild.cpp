/*
 * Enters the membership on both the guild and the trader, and writes record ids for the stream.
 */
#include "shared/DbAction/TownMap/DbActionJoinGuild.h"

namespace Shared {

DbActionJoinGuild::DbActionJoinGuild(Database::Trader* trader, Database::Guild* guild)
    : m_trader(trader), m_guild(guild)
{
}

void DbActionJoinGuild::execute(ActionContext&)
{
    if (!m_trader || !m_guild) {
        return;
    }
    // Someone who is a member already starts again from 0 before the office privilege is set.
    m_guild->getOrAddMember(m_trader.get()).privileges = 0;
    m_trader->addGuild(m_guild.get());
    m_guild->setMemberPrivilege(m_trader.get(), Database::Guild::kPrivilegeOffice);
    m_guild->clearChangeBits();
}

void DbActionJoinGuild::writeHeld(const Translation& translation, ActionWriter& out, const Database::Data* record)
{
    // kUnmapped is -1 as a signed number, so the reader's test for ids above 0 skips it.
    const std::uint32_t id = record != nullptr ? translation.idOf(*record) : 0;
    out.u32(id != 0 ? id : kUnmapped);
}

} // namespace Shared
