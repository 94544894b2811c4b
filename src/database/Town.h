#pragma once
#include "core/RefPtr.h"
#include "database/Building.h"
#include "database/Hideout.h"
#include "database/RecordArray.h"
#include "database/TownStatus.h"
#include "database/TradeContainer.h"

#include <cstdint>

namespace Database {

class Convoy;

// A town: a place with a market, offices, buildings and a town map.
class Town : public Record<Town, Hideout> {
public:
    static constexpr const char* kTypeName = "Town";
    static constexpr std::uint32_t kTypeVersion = 5;

    // The town's bit in the world's marker index while a convoy blockades it.
    static constexpr std::uint16_t kMarkerBlockade = 0x1;

    Town();
    ~Town() override;

    bool isTown() const override { return true; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.buildings, self.m_market, self.defenceConvoy, self.status, self.defenceValue);
    }

    RecordArray<Building> buildings;
    Core::RefPtr<Convoy> defenceConvoy;
    TownStatus status;
    std::uint32_t defenceValue = 0; // given with the defence convoy

    // Null until the town's creation gives it one.
    TradeContainer* market() const { return m_market.get(); }
    void setMarket(TradeContainer* market) { m_market = market; }

private:
    Core::RefPtr<TradeContainer> m_market;
};

} // namespace Database
