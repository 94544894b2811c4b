#pragma once
#include "core/RefPtr.h"
#include "database/GameNumbers.h"
#include "database/Record.h"
#include "database/Trade/OrderEntry.h"

#include <array>
#include <cstdint>

namespace Database {

class Office;

// The keeper of a trading office's store, who buys and sells its goods on his own: two orders
// per good (A and B, each a price factor and an amount), the goods whose order A is active in
// priority order, and per order half a mask of the goods whose amount is one to keep in store.
class StoreKeeper : public Record<StoreKeeper> {
public:
    static constexpr const char* kTypeName = "StoreKeeper";
    static constexpr std::uint32_t kTypeVersion = 2;

    static constexpr std::uint32_t kPlaceCount = kGoodCount; // a place for every good
    static constexpr std::uint32_t kEmptyPlace = kNoGood; // any value from 20 up is an empty place

    StoreKeeper();
    ~StoreKeeper() override;

    void initialize(Office* office);
    void setOffice(Office* office);

    // Lists the good on the first place that holds it or is empty, emptying any later place
    // that holds it; a full list of other goods stays as it is.
    void addToPriority(std::uint32_t good);
    // The goods after the good's place move forward; the last place becomes empty.
    void removeFromPriority(std::uint32_t good);
    // Moves the good towards a place (at most kPlaceCount; an unlisted good counts as standing
    // on the last place) and answers the place it ends on: placed before its current place it
    // takes the place, placed after it the place before.
    std::uint32_t setPriority(std::uint32_t good, std::uint32_t position);
    // The amount of the good to keep in store: the larger of amount B (at least 0) when its keep
    // bit is set and amount A when its keep bit is set; 0 when neither is, or for no good.
    std::int32_t getKeepAmount(std::uint32_t good) const;

    Office* office() const { return m_office.get(); }
    const std::array<std::uint32_t, kPlaceCount>& priority() const { return m_priority; }
    // Entry g belongs to good g: amount0 and price0 are order A, amount1 and price1 order B.
    OrderEntry& order(std::uint32_t good) { return m_orders.at(good); }
    const OrderEntry& order(std::uint32_t good) const { return m_orders.at(good); }
    // Bit g: the order's amount of good g is one to keep in store.
    std::uint32_t keepMaskA() const { return m_keepMaskA; }
    std::uint32_t keepMaskB() const { return m_keepMaskB; }
    void setKeepMasks(std::uint32_t maskA, std::uint32_t maskB);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.m_office, self.m_priority, self.m_orders);
        if (version >= 1) {
            v.field(self.m_keepMaskB, self.m_keepMaskA);
        }
        if (version <= 1) {
            v.onLoad(self, [](auto& keeper) { keeper.divideByStandardPrices(); });
        }
    }

private:
    // Bodies before layout 2 stored prices, not factors of the standard prices.
    void divideByStandardPrices();

    Core::RefPtr<Office> m_office;
    std::array<std::uint32_t, kPlaceCount> m_priority;
    std::array<OrderEntry, kGoodCount> m_orders = {};
    std::uint32_t m_keepMaskB = 0;
    std::uint32_t m_keepMaskA = 0;
};

} // namespace Database
