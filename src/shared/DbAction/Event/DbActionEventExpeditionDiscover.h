#pragma once
#include "core/RefPtr.h"
#include "database/Port.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// trader id; port id. The first trader to reach a port is its discoverer.
class DbActionEventExpeditionDiscover : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::EventExpeditionDiscover;

    DbActionEventExpeditionDiscover();
    DbActionEventExpeditionDiscover(Database::Trader* trader, Database::Port* port);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Port> m_port;
};

} // namespace Shared
