#pragma once
#include "core/RefPtr.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// trader gone. A pirate trader leaves the world's pirate lists, and a clan its hideout; then the
// trader is taken apart.
class DbActionPirateDestroy : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PirateDestroy;

    DbActionPirateDestroy();
    explicit DbActionPirateDestroy(Database::Trader* trader);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
};

} // namespace Shared
