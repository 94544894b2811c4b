#include "shared/DbAction/Reply/DbActionReplyConvoyContent.h"

#include "database/Convoy.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionReplyConvoyContent::DbActionReplyConvoyContent() : Sv2ClAction(kType) {}

DbActionReplyConvoyContent::DbActionReplyConvoyContent(Database::Trader* trader) : Sv2ClAction(kType), m_trader(trader)
{
    if (trader != nullptr) {
        m_entries.records.reserve(trader->convoys.size());
        m_entries.values.reserve(trader->convoys.size());
    }
}

DbActionReplyConvoyContent::~DbActionReplyConvoyContent() = default;

void DbActionReplyConvoyContent::addConvoy(Database::Convoy* record)
{
    if (record != nullptr) {
        m_entries.add(record, record->cargo());
    }
}

void DbActionReplyConvoyContent::addAll()
{
    if (!m_trader) {
        return;
    }
    for (const Core::RefPtr<Database::Convoy>& record : m_trader->convoys) {
        addConvoy(record.get());
    }
}

void DbActionReplyConvoyContent::write(Translation&, ActionWriter& out) const
{
    m_entries.write(m_trader.get(), out);
}

void DbActionReplyConvoyContent::read(Translation& translation, ActionReader& in)
{
    m_entries.read(translation, m_trader, in);
}

} // namespace Shared
