#pragma once
#include "core/RefPtr.h"
#include "database/Dataset.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// trader id (0 none); victor id (any record, 0 none); time s32. A defeated clan's pirate info
// goes into the world's clan history, which keeps the newest 16. Executed at once.
class DbActionClanToHistory : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::ClanToHistory;
    static constexpr std::size_t kHistoryLength = 16;

    DbActionClanToHistory();
    DbActionClanToHistory(Database::Trader* trader, Database::Dataset* victor, std::int32_t time);

    bool executeAtOnce() const override { return true; }
    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Dataset> m_victor;
    std::int32_t m_time = 0;
};

} // namespace Shared
