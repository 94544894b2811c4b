#include "shared/DbAction/Player/DbActionPlayerNewChild.h"

#include "database/PlayerData.h"
#include "database/World.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Player/ByteTripleField.h"

namespace Shared {

DbActionPlayerNewChild::DbActionPlayerNewChild() : Sv2ClAction(kType) {}

DbActionPlayerNewChild::DbActionPlayerNewChild(Database::Trader* trader, const Database::ByteTriple& child, bool flag)
    : Sv2ClAction(kType), m_trader(trader), m_child(child), m_flag(flag)
{
}

void DbActionPlayerNewChild::execute(ActionContext&)
{
    if (m_trader && m_trader->playerData && m_trader->world) {
        m_trader->playerData->family().addChild(m_child, m_flag ? 1 : 0, m_trader->world->worldTime());
    }
}

void DbActionPlayerNewChild::write(Translation&, ActionWriter& out) const
{
    out.id(m_trader.get());
    writeTriple(out, m_child);
    out.boolean(m_flag);
}

void DbActionPlayerNewChild::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trader);
    readTriple(in, m_child);
    m_flag = in.boolean();
}

} // namespace Shared
