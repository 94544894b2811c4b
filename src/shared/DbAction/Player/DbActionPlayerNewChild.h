#pragma once
#include "core/RefPtr.h"
#include "database/ByteTriple.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// trader id; child bytes u8 x 3; child flag bool. A child takes the first free slot at the
// world's current step; the family value becomes 0 even when all four slots are taken.
class DbActionPlayerNewChild : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerNewChild;

    DbActionPlayerNewChild();
    DbActionPlayerNewChild(Database::Trader* trader, const Database::ByteTriple& child, bool flag);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Database::ByteTriple m_child;
    bool m_flag = false;
};

} // namespace Shared
