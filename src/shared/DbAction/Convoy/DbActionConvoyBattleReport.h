#pragma once
#include "core/RefPtr.h"
#include "database/BattleReport.h"
#include "database/Convoy.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// A convoy's battle report: the sixteen values of the block, stored as they come.
class DbActionConvoyBattleReport : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyBattleReport;

    DbActionConvoyBattleReport();
    DbActionConvoyBattleReport(Database::Convoy* convoy, const Database::BattleReport& report);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Database::BattleReport m_report;
};

} // namespace Shared
