#pragma once
#include "database/GameNumbers.h"
#include "database/Record.h"

#include <array>
#include <cstdint>

namespace Database {

// A stock of the 20 goods: per good an amount and a price, a capacity and the running total of
// the amounts. A convoy's or trek's cargo and the pirates' common stock are plain goods
// containers. The container only stores; prices, production and consumption are the rules'.
//
// Change bits: bit g for good g, kCapacityChanged for the capacity.
class GoodsContainer : public Record<GoodsContainer> {
public:
    static constexpr const char* kTypeName = "GoodsContainer";
    static constexpr std::uint32_t kTypeVersion = 0;

    static constexpr std::uint32_t kUnlimited = 0xFFFFFFFF;
    static constexpr std::uint32_t kCapacityChanged = 0x100000;
    static constexpr std::uint32_t goodBit(std::uint32_t good) { return 1u << good; }
    static constexpr bool isGood(std::uint32_t good) { return good < kGoodCount; }

    GoodsContainer() = default;

    // Every amount and price 0, and every change bit set.
    void clear();
    // The operations change nothing for a number that is no good (20 or more).
    // Replaces the good's amount; the price only when it is above -0.1 (pass -1 to keep it).
    void setGoods(std::uint32_t good, std::uint32_t amount, float price);
    // Takes the amount, or everything there is (and then the price goes to 0).
    void removeGoods(std::uint32_t good, std::uint32_t amount);
    // Adds without a capacity check and without touching the price.
    void addGoods(std::uint32_t good, std::uint32_t amount);
    void setCapacity(std::uint32_t capacity);

    std::uint32_t capacity() const { return m_capacity; }
    std::uint32_t total() const { return m_total; }
    // 0 for a number that is no good.
    std::uint32_t amount(std::uint32_t good) const { return isGood(good) ? m_amounts[good] : 0; }
    float price(std::uint32_t good) const { return isGood(good) ? m_prices[good] : 0.0f; }
    // The total as the synchronisation last took it: equal to the total after every operation.
    std::uint32_t synchronisedTotal() const { return m_synchronisedTotal; }
    // Set by every operation; the synchronisation clears it once it has sent the container.
    std::uint8_t contentsChanged() const { return m_contentsChanged; }
    void clearContentsChanged() { m_contentsChanged = 0; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_capacity, self.m_total, self.m_amounts, self.m_prices);
        v.onLoad(self, [](auto& container) { container.m_synchronisedTotal = container.m_total; });
    }

protected:
    friend struct SyncBody<GoodsContainer>;

    // After a change of the good: synchronised total, contents changed, the good's bit.
    void goodChanged(std::uint32_t good);

    std::uint32_t m_capacity = 0;
    std::uint32_t m_total = 0;
    std::array<std::uint32_t, kGoodCount> m_amounts = {};
    std::array<float, kGoodCount> m_prices = {};
    std::uint32_t m_synchronisedTotal = 0;
    std::uint8_t m_contentsChanged = 0;
};

} // namespace Database
