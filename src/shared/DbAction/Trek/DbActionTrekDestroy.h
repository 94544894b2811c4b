#pragma once
#include "core/RefPtr.h"
#include "database/AutoTradeLogic.h"
#include "database/GoodsContainer.h"
#include "database/Trek.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// The end of a trek: dissolved, its trade route emptied; the ids of trek, cargo and trade route
// end on both sides with the action. The execute is the server's; the client's class has its own.
class DbActionTrekDestroy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TrekDestroy;

    DbActionTrekDestroy();
    // The cargo goes with it only for a trek of kind other than 0.
    explicit DbActionTrekDestroy(Database::Trek* trek);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trek> m_trek;
    Core::RefPtr<Database::GoodsContainer> m_cargo;
    Core::RefPtr<Database::AutoTradeLogic> m_route;
};

} // namespace Shared
