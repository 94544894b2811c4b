#include "shared/DbAction/Event/DbActionEventExpeditionDiscover.h"

#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"

namespace Shared {

DbActionEventExpeditionDiscover::DbActionEventExpeditionDiscover() : Sv2ClAction(kType) {}

DbActionEventExpeditionDiscover::DbActionEventExpeditionDiscover(Database::Trader* trader, Database::Port* port)
    : Sv2ClAction(kType), m_trader(trader), m_port(port)
{
}

// The port's linked record is its discoverer.
void DbActionEventExpeditionDiscover::execute(ActionContext&)
{
    if (m_trader && m_port && m_port->linked() == nullptr) {
        m_port->setLinked(m_trader.get());
    }
}

void DbActionEventExpeditionDiscover::write(Translation&, ActionWriter& out) const
{
    out.id(m_trader.get());
    out.id(m_port.get());
}

void DbActionEventExpeditionDiscover::read(Translation& translation, ActionReader& in)
{
    in.id(translation, m_trader);
    in.id(translation, m_port);
}

} // namespace Shared
