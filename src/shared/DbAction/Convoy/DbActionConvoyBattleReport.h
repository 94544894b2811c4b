/*
 * Declares the action that brings a battle report to a convoy. It keeps its own copy of the
 * report, so the caller's need not outlive the constructor.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Battles/BattleReport.h"
#include "database/Fleet/Convoy.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// A convoy's battle report: the sixteen values of the block, stored as they come.
class DbActionConvoyBattleReport : public FieldAction<DbActionConvoyBattleReport> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ConvoyBattleReport;

    DbActionConvoyBattleReport() = default;
    DbActionConvoyBattleReport(Database::Convoy* convoy, const Database::BattleReport& report);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_convoy);
        // Belongs to no member, but holds a place between id and report; without it the values
        // after it would shift.
        v.zeroByte();
        v.archived(self.m_report);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Convoy> m_convoy;
    Database::BattleReport m_report;
};

} // namespace Shared
