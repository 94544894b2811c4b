/*
 * Declares the action that carries a trader, a convoy and a slot number, and hands them to the
 * trader's player data when it is executed.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/Fleet/Convoy.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// One of the player's ten convoy shortcuts; no convoy clears it, a slot past the last changes
// nothing.
class DbActionPlayerConvoyToSlot : public FieldAction<DbActionPlayerConvoyToSlot> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::PlayerConvoyToSlot;

    DbActionPlayerConvoyToSlot() = default;
    DbActionPlayerConvoyToSlot(Database::Trader* trader, Database::Convoy* convoy, std::uint8_t slot);

    // One list serves both directions, since Self may be const or not; its order is the order in
    // the stream, so both sides must agree on a change.
    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_trader);
        v.id(self.m_convoy);
        v.field(self.m_slot);
    }

    void execute(ActionContext& context) override;

    Database::Trader* trader() const { return m_trader.get(); }
    Database::Convoy* convoy() const { return m_convoy.get(); }
    std::uint8_t slot() const { return m_slot; }

private:
    // Held by counted references, so both records stay alive as long as the action does.
    Core::RefPtr<Database::Trader> m_trader;
    Core::RefPtr<Database::Convoy> m_convoy;
    std::uint8_t m_slot = 0;
};

} // namespace Shared
