/*
 * Carries a trader and a logbook position. One field list serves both directions, and the
 * position's sign is checked as soon as it is read.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// The later entries move forward.
class DbActionPlayerLogbookRemove : public FieldAction<DbActionPlayerLogbookRemove> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerLogbookRemove;

    DbActionPlayerLogbookRemove() = default;
    DbActionPlayerLogbookRemove(Database::Trader* trader, std::int32_t index);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trader);
        v.field(self.m_index);
        // Decided at compile time, so a visitor that does not read needs no in().
        if constexpr (V::kReads) {
            // A negative index refuses a peer's stream.
            if (self.m_index < 0 && !v.in().failed()) {
                // A stream that has already failed does not come here, which leaves its earlier
                // error alone.
                v.in().refuse(ActionStreamError::Malformed);
            }
        }
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    std::int32_t m_index = 0;
};

} // namespace Shared
