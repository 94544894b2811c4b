#pragma once
#include "core/RefPtr.h"
#include "database/NameBytes.h"
#include "database/Town.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A computer trader that lives in a town.
// id Town (0: nothing follows); new Trader (0 none); three description bytes u8
class DbActionTownCreateStaticTrader : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownCreateStaticTrader;

    DbActionTownCreateStaticTrader();
    DbActionTownCreateStaticTrader(Database::Town* town, const Database::NameBytes& description);

    bool executeAtOnce() const override { return true; }
    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    Database::Trader* trader() const { return m_trader.get(); }

private:
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Trader> m_trader;
    Database::NameBytes m_description;
};

} // namespace Shared
