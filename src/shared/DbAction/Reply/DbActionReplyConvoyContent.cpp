/*
 * Fills a content list from a trader's convoys, leaving it to the list to pick those with a
 * pending value.
 */
#include "shared/DbAction/Reply/DbActionReplyConvoyContent.h"

namespace Shared {

DbActionReplyConvoyContent::DbActionReplyConvoyContent(Database::Trader* trader)
{
    m_entries.trader = trader;
    if (trader != nullptr) {
        m_entries.records.reserve(trader->convoys.size());
        m_entries.values.reserve(trader->convoys.size());
    }
}

void DbActionReplyConvoyContent::addConvoy(Database::Convoy* record)
{
    // Checked here because cargo() is called on the record; a null cargo is left to
    // ContentList::add.
    if (record != nullptr) {
        m_entries.add(record, record->cargo());
    }
}

void DbActionReplyConvoyContent::addAll()
{
    if (!m_entries.trader) {
        return;
    }
    for (const Core::RefPtr<Database::Convoy>& record : m_entries.trader->convoys) {
        addConvoy(record.get());
    }
}

} // namespace Shared
