/*
 * Fills a content list from a trader's treks, leaving it to the list to pick those with a pending
 * value.
 */
#include "shared/DbAction/Reply/DbActionReplyTrekContent.h"

namespace Shared {

DbActionReplyTrekContent::DbActionReplyTrekContent(Database::Trader* trader)
{
    m_entries.trader = trader;
    if (trader != nullptr) {
        m_entries.records.reserve(trader->treks.size());
        m_entries.values.reserve(trader->treks.size());
    }
}

void DbActionReplyTrekContent::addTrek(Database::Trek* record)
{
    // Checked here because cargo() is called on the record.
    if (record != nullptr) {
        m_entries.add(record, record->cargo());
    }
}

void DbActionReplyTrekContent::addAll()
{
    if (!m_entries.trader) {
        return;
    }
    // Treks with nothing pending add no entry, so the list may stay shorter than the room
    // reserved.
    for (const Core::RefPtr<Database::Trek>& record : m_entries.trader->treks) {
        addTrek(record.get());
    }
}

} // namespace Shared
