#include "shared/DbAction/TownMap/DbActionJoinGuild.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

namespace {

std::uint32_t mappedId(const Translation& translation, const Database::Data* record)
{
    const std::uint32_t id = record != nullptr ? translation.idOf(*record) : 0;
    return id != 0 ? id : DbActionJoinGuild::kUnmapped;
}

// Only ids that are not negative are looked up.
template <class R>
void lookUp(const Translation& translation, ActionReader& in, Core::RefPtr<R>& field)
{
    const std::uint32_t id = in.u32();
    if (in.failed() || static_cast<std::int32_t>(id) <= 0) {
        return;
    }
    Database::Data* record = translation.find(id);
    if (record == nullptr) {
        return;
    }
    if (R* typed = dynamic_cast<R*>(record)) {
        field = typed;
    } else if (in.checked()) {
        in.refuse(ActionStreamError::WrongClass);
    }
}

} // namespace

DbActionJoinGuild::DbActionJoinGuild() : Sv2ClAction(kType) {}

DbActionJoinGuild::DbActionJoinGuild(Database::Trader* trader, Database::Guild* guild)
    : Sv2ClAction(kType), m_trader(trader), m_guild(guild)
{
}

void DbActionJoinGuild::execute(ActionContext&)
{
    if (!m_trader || !m_guild) {
        return;
    }
    m_guild->getOrAddMember(m_trader.get()).privileges = 0;
    m_trader->addGuild(m_guild.get());
    m_guild->setMemberPrivilege(m_trader.get(), Database::Guild::kPrivilegeOffice);
    m_guild->clearChangeBits();
}

void DbActionJoinGuild::write(Translation& translation, ActionWriter& out) const
{
    out.u32(mappedId(translation, m_trader.get()));
    out.u32(mappedId(translation, m_guild.get()));
}

void DbActionJoinGuild::read(Translation& translation, ActionReader& in)
{
    lookUp(translation, in, m_trader);
    lookUp(translation, in, m_guild);
}

} // namespace Shared
