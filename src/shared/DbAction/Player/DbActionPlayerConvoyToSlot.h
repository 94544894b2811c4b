#pragma once
#include "core/RefPtr.h"
#include "database/Convoy.h"
#include "database/Trader.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>

namespace Shared {

// Through the archive: the trader's stored id (u32), the convoy's (u32, 0 none), slot u8. One of
// the player's ten convoy shortcuts; no convoy clears it, a slot past the last changes nothing.
class DbActionPlayerConvoyToSlot : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerConvoyToSlot;

    DbActionPlayerConvoyToSlot();
    DbActionPlayerConvoyToSlot(Database::Trader* trader, Database::Convoy* convoy, std::uint8_t slot);

    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

private:
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Convoy> m_convoy;
    std::uint8_t m_slot = 0;
};

} // namespace Shared
