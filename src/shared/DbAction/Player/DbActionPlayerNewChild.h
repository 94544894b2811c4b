#pragma once
#include "core/RefPtr.h"
#include "database/ByteTriple.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A child takes the first free slot at the world's current step; the family value becomes 0
// even when all four slots are taken.
class DbActionPlayerNewChild : public FieldAction<DbActionPlayerNewChild> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerNewChild;

    DbActionPlayerNewChild() = default;
    DbActionPlayerNewChild(Database::Trader* trader, const Database::ByteTriple& child, bool flag);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trader);
        v.field(self.m_child, self.m_flag);
    }

    void execute(ActionContext& context) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Database::ByteTriple m_child;
    bool m_flag = false;
};

} // namespace Shared
