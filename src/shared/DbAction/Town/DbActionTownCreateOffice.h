#pragma once
#include "core/RefPtr.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A trader's new trading office in a town.
class DbActionTownCreateOffice : public FieldAction<DbActionTownCreateOffice> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownCreateOffice;
    static constexpr bool kExecuteAtOnce = true;

    DbActionTownCreateOffice() = default;
    DbActionTownCreateOffice(Database::Town* town, Database::Trader* trader, bool withBalance);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.createdOrNone(self.m_office);
        v.createdOrNone(self.m_storage);
        v.createdOrNone(self.m_balance);
        v.ref(self.m_town);
        v.ref(self.m_trader);
    }

    // The records of a new office of the trader in the town; a balance only when asked.
    void set(Database::Town* town, Database::Trader* trader, bool withBalance);
    // A balance for the new office when it has none.
    void ensureBalance();

    void apply();
    void execute(ActionContext&) override { apply(); }

    Database::Office* office() const { return m_office.get(); }
    Database::OfficeBalance* balance() const { return m_balance.get(); }
    Database::Town* town() const { return m_town.get(); }
    Database::Trader* trader() const { return m_trader.get(); }

private:
    Core::RefPtr<Database::Office> m_office;
    Core::RefPtr<Database::LimitedContainer> m_storage;
    Core::RefPtr<Database::OfficeBalance> m_balance;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Trader> m_trader;
};

} // namespace Shared
