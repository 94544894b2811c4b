#pragma once
#include "core/RefPtr.h"
#include "shared/DbAction/ActionBase.h"

namespace Database {
class AutoTradeLogic;
class Convoy;
class Trek;
} // namespace Database

namespace Shared {

// A convoy or trek gives up its trade route; the route is emptied and its id ends on both sides.
// id Convoy; id Trek; route id u32 (then unmapped)
class DbActionAutoTradeDelete : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeDelete;

    DbActionAutoTradeDelete();
    explicit DbActionAutoTradeDelete(Database::Convoy* convoy);
    explicit DbActionAutoTradeDelete(Database::Trek* trek);
    ~DbActionAutoTradeDelete() override;

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
};

} // namespace Shared
