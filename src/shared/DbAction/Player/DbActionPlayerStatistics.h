/*
 * Carries one sample and its day values for a trader, from the constructor through the stream to
 * execution.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Traders/PlayerStatistics.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

namespace Shared {

// The player's day goes into his statistics.
class DbActionPlayerStatistics : public FieldAction<DbActionPlayerStatistics> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerStatistics;

    // Leaves the trader empty for the field list to fill; until then execute does nothing.
    DbActionPlayerStatistics() = default;
    DbActionPlayerStatistics(Database::Trader* trader, const Database::PlayerSample& sample,
                             const Database::PlayerDayValues& dayValues);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // Reading and writing share this list, so its order is the order in the stream.
        v.id(self.m_trader);
        v.archived(self.m_sample);
        v.archived(self.m_dayValues);
    }

    void execute(ActionContext& context) override;

    // Null while no trader is set; the action keeps the reference.
    Database::Trader* trader() const { return m_trader.get(); }

private:
    Core::RefPtr<Database::Trader> m_trader;
    Database::PlayerSample m_sample;
    Database::PlayerDayValues m_dayValues;
};

} // namespace Shared
