#include "shared/DbAction/Reply/DbActionReplyTrekContent.h"

#include "database/Trek.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionReplyTrekContent::DbActionReplyTrekContent() : Sv2ClAction(kType) {}

DbActionReplyTrekContent::DbActionReplyTrekContent(Database::Trader* trader) : Sv2ClAction(kType), m_trader(trader)
{
    if (trader != nullptr) {
        m_entries.records.reserve(trader->treks.size());
        m_entries.values.reserve(trader->treks.size());
    }
}

DbActionReplyTrekContent::~DbActionReplyTrekContent() = default;

void DbActionReplyTrekContent::addTrek(Database::Trek* record)
{
    if (record != nullptr) {
        m_entries.add(record, record->cargo());
    }
}

void DbActionReplyTrekContent::addAll()
{
    if (!m_trader) {
        return;
    }
    for (const Core::RefPtr<Database::Trek>& record : m_trader->treks) {
        addTrek(record.get());
    }
}

void DbActionReplyTrekContent::write(Translation&, ActionWriter& out) const
{
    m_entries.write(m_trader.get(), out);
}

void DbActionReplyTrekContent::read(Translation& translation, ActionReader& in)
{
    m_entries.read(translation, m_trader, in);
}

} // namespace Shared
