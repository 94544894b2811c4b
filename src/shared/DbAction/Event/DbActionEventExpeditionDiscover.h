/*
 * Names a trader and a port by id. execute links the trader to the port if the port has no linked
 * record yet, so a later trader changes nothing.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/SeaMap/Port.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The first trader to reach a port is its discoverer.
class DbActionEventExpeditionDiscover : public FieldAction<DbActionEventExpeditionDiscover> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventExpeditionDiscover;

    DbActionEventExpeditionDiscover() = default;
    DbActionEventExpeditionDiscover(Database::Trader* trader, Database::Port* port);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trader);
        v.id(self.m_port);
    }

    void execute(ActionContext& context) override;

private:
    // If this or the port is null, execute does nothing.
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Port> m_port;
};

} // namespace Shared
