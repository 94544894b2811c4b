#pragma once
#include "core/RefPtr.h"
#include "database/LimitedContainer.h"
#include "database/Office.h"
#include "database/OfficeBalance.h"
#include "database/Town.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A trader's new trading office in a town.
// new Office; new LimitedContainer; new OfficeBalance (0 none); ref Town; ref Trader
class DbActionTownCreateOffice : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownCreateOffice;

    DbActionTownCreateOffice();
    DbActionTownCreateOffice(Database::Town* town, Database::Trader* trader, bool withBalance);

    bool executeAtOnce() const override { return true; }
    void apply();
    void execute(ActionContext&) override { apply(); }
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    Database::Office* office() const { return m_office.get(); }

private:
    Core::RefPtr<Database::Office> m_office;
    Core::RefPtr<Database::LimitedContainer> m_storage;
    Core::RefPtr<Database::OfficeBalance> m_balance;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Trader> m_trader;
};

} // namespace Shared
