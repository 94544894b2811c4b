/*
 * Copies the battle report held by the action into its convoy; without a convoy nothing happens.
 */
#include "shared/DbAction/Convoy/DbActionConvoyBattleReport.h"


namespace Shared {

DbActionConvoyBattleReport::DbActionConvoyBattleReport(Database::Convoy* convoy, const Database::BattleReport& report)
    : m_convoy(convoy), m_report(report)
{
}

void DbActionConvoyBattleReport::execute(ActionContext&)
{
    if (m_convoy) {
        m_convoy->setBattleReport(m_report);
    }
}

} // namespace Shared
