#pragma once
#include "core/RefPtr.h"
#include "database/Dataset.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A defeated clan's pirate info goes into the world's clan history, which keeps the newest 16.
// The victor may be any record.
class DbActionClanToHistory : public FieldAction<DbActionClanToHistory> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ClanToHistory;
    static constexpr bool kExecuteAtOnce = true;
    static constexpr std::size_t kHistoryLength = 16;

    DbActionClanToHistory() = default;
    DbActionClanToHistory(Database::Trader* trader, Database::Dataset* victor, std::int32_t time);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trader);
        v.id(self.m_victor);
        v.field(self.m_time);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Dataset> m_victor;
    std::int32_t m_time = 0;
};

} // namespace Shared
