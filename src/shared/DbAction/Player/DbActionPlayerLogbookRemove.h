#pragma once
#include "core/RefPtr.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// Through the archive: the trader's stored id (u32), the entry index s32. The later entries
// move forward.
class DbActionPlayerLogbookRemove : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerLogbookRemove;

    DbActionPlayerLogbookRemove();
    DbActionPlayerLogbookRemove(Database::Trader* trader, std::int32_t index);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    // A negative index refuses a peer's stream.
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    std::int32_t m_index = 0;
};

} // namespace Shared
