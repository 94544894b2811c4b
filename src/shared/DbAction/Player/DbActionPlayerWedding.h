#pragma once
#include "core/RefPtr.h"
#include "database/ByteTriple.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// trader id; spouse bytes u8 x 3; spouse flag u8. An unmarried player marries at the world's
// current step; the family value starts at 100.
class DbActionPlayerWedding : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerWedding;
    static constexpr std::uint32_t kStartValue = 100;

    DbActionPlayerWedding();
    DbActionPlayerWedding(Database::Trader* trader, const Database::ByteTriple& spouse, std::uint8_t flag);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Database::ByteTriple m_spouse;
    std::uint8_t m_flag = 0;
};

} // namespace Shared
