/*
 * Carries the spouse and a flag for a trader whose family block holds no marriage step yet. The
 * step itself is not in the stream: execute takes it from the world.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/ByteTriple.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// An unmarried player marries at the world's current step; the family value starts at 100.
class DbActionPlayerWedding : public FieldAction<DbActionPlayerWedding> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerWedding;
    // Set outright and not added, so it replaces whatever family value the block held.
    static constexpr std::uint32_t kStartValue = 100;

    DbActionPlayerWedding() = default;
    DbActionPlayerWedding(Database::Trader* trader, const Database::ByteTriple& spouse, std::uint8_t flag);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trader);
        v.field(self.m_spouse, self.m_flag);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Database::ByteTriple m_spouse;
    std::uint8_t m_flag = 0;
};

} // namespace Shared
