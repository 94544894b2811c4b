#pragma once
#include "core/RefPtr.h"
#include "database/GameNumbers.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/OrderEntry.h"
#include "shared/DbAction/FieldAction.h"

#include <array>
#include <cstdint>

namespace Shared {

// Every setting of one stop replaced by another stop's: flags, traded goods, order and prices.
// The order is rebuilt by the same steps on both sides, not copied place by place.
class DbActionAutoTradeCopy : public FieldAction<DbActionAutoTradeCopy> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::AutoTradeCopy;
    static constexpr std::uint8_t kNoStop = 255;

    DbActionAutoTradeCopy() = default;
    // The source stop's settings for the stop of the index. Its first flag is taken only where
    // the target town has a shipyard; a good keeps its place in the order only where the source
    // trades it; without the owner's office in the target town every office order (a negative
    // price) becomes a market order of the same limit.
    DbActionAutoTradeCopy(Database::AutoTradeLogic* route, std::uint8_t stop, const Database::AutoTradeStop& source,
                          bool targetHasShipyard, bool ownerHasOffice);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.id(self.m_route);
        v.field(self.m_stop, self.m_flag1, self.m_flag2);
        for (std::size_t i = 0; i < Database::kGoodCount; ++i) {
            auto& entry = self.m_entries[i];
            v.field(self.m_order[i], self.m_actions[i], entry.amount0, entry.amount1, entry.price0, entry.price1);
        }
    }

    void execute(ActionContext& context) override;

    Database::AutoTradeLogic* route() const { return m_route.get(); }

private:
    Core::RefPtr<Database::AutoTradeLogic> m_route;
    std::uint8_t m_stop = kNoStop;
    bool m_flag1 = false;
    bool m_flag2 = false;
    std::array<std::uint8_t, Database::kGoodCount> m_order = {}; // good per place
    std::array<std::uint8_t, Database::kGoodCount> m_actions = {};
    std::array<Database::OrderEntry, Database::kGoodCount> m_entries = {};
};

} // namespace Shared
