#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/AutoTradeLogic.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A convoy or trek gives up its trade route; the route is emptied and its id ends on both sides.
class DbActionAutoTradeDelete : public FieldAction<DbActionAutoTradeDelete> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeDelete;

    DbActionAutoTradeDelete() = default;
    explicit DbActionAutoTradeDelete(Database::Convoy* convoy);
    explicit DbActionAutoTradeDelete(Database::Trek* trek);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_convoy);
        v.id(self.m_trek);
        v.gone(self.m_route);
    }

    void execute(ActionContext& context) override;

    Database::Convoy* convoy() const { return m_convoy.get(); }
    Database::Trek* trek() const { return m_trek.get(); }

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
};

} // namespace Shared
