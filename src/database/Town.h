#pragma once
#include "core/RefPtr.h"
#include "database/Hideout.h"
#include "database/TradeContainer.h"

#include <cstdint>

namespace Database {

// A town: a place with a market, offices, buildings and a town map.
class Town : public Record<Town, Hideout> {
public:
    static constexpr const char* kTypeName = "Town";
    static constexpr std::uint32_t kTypeVersion = 5;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_market);
    }

    // Null until the town's creation gives it one.
    TradeContainer* market() const { return m_market.get(); }
    void setMarket(TradeContainer* market) { m_market = market; }

private:
    Core::RefPtr<TradeContainer> m_market;
};

} // namespace Database
