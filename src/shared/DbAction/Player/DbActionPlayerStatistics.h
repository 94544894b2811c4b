#pragma once
#include "core/RefPtr.h"
#include "database/PlayerStatistics.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

namespace Shared {

// trader id; then through the archive the day's sample and the day values, each behind its
// layout byte. The player's day goes into his statistics.
class DbActionPlayerStatistics : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerStatistics;

    DbActionPlayerStatistics();
    DbActionPlayerStatistics(Database::Trader* trader, const Database::PlayerSample& sample,
                             const Database::PlayerDayValues& dayValues);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Database::PlayerSample m_sample;
    Database::PlayerDayValues m_dayValues;
};

} // namespace Shared
