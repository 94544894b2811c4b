#include "shared/DbAction/Event/DbActionEventExpeditionDiscover.h"

namespace Shared {

DbActionEventExpeditionDiscover::DbActionEventExpeditionDiscover(Database::Trader* trader, Database::Port* port)
    : m_trader(trader), m_port(port)
{
}

// The port's linked record is its discoverer.
void DbActionEventExpeditionDiscover::execute(ActionContext&)
{
    if (m_trader && m_port && m_port->linked() == nullptr) {
        m_port->setLinked(m_trader.get());
    }
}

} // namespace Shared
