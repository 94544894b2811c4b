#pragma once
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/ProductionEntry.h"

#include <array>
#include <cstdint>

namespace Database {

// A town's market: a goods container with the economy's per-good data (stock thresholds,
// consumption remainders, production entries) and the sailors. The meanings of the values
// named by letter belong to the town economy; the market stores and saves them.
//
// The second change word is part of the body: bit g for good g's counts A and B and its stock
// thresholds, then the constants below; the synchronisation sends what it selects and clears it.
class TradeContainer : public Record<TradeContainer, GoodsContainer> {
public:
    static constexpr const char* kTypeName = "TradeContainer";
    static constexpr std::uint32_t kTypeVersion = 1;

    static constexpr std::uint32_t kFlagByteChanged = 0x100000;
    static constexpr std::uint32_t kCountValueChanged = 0x200000;
    static constexpr std::uint32_t kValueAChanged = 0x400000;
    static constexpr std::uint32_t kValueBChanged = 0x800000;
    static constexpr std::uint32_t kSailorsChanged = 0x1000000;
    static constexpr std::uint32_t kFirstThreeValueChanged = 0x2000000; // then 0x4000000, 0x8000000
    static constexpr std::uint32_t kSmallValueChanged = 0x10000000;
    static constexpr std::uint32_t kFirstProductionChanged = 0x20000000; // then 0x40000000, 0x80000000
    static constexpr std::size_t kThresholdCount = 4;
    static constexpr std::size_t kProductionCount = 3;
    // An amount of the last good with any of the top four bits set is damage.
    static constexpr std::uint32_t kDamagedAmount = 0xF0000000;

    using Thresholds = std::array<std::uint32_t, kThresholdCount>;

    // Unlimited, and its capacity marked as changed.
    TradeContainer();

    // The good's stock as a level from 0 up: within threshold i the level runs from i to i + 1;
    // at and above the fourth it is 3 + amount / fourth threshold.
    float getStockLevel(std::uint32_t good) const;
    // The whole level 0..4 of an amount of the good.
    std::uint32_t getStockClass(std::uint32_t good, std::uint32_t amount) const;
    // Consumes units of the good, carrying the fraction of a unit in the good's remainder;
    // whether some of the good is left. divisor is at least 1.
    bool consume(std::uint32_t units, std::uint32_t good, std::uint16_t divisor);
    // The first entry of the good, searching up to the first empty entry; null if none.
    ProductionEntry* findProductionEntry(std::uint32_t good);
    const ProductionEntry* findProductionEntry(std::uint32_t good) const;

    // Setters of synchronised values mark their bit only when the value changes. Per-good
    // setters ignore a number that is no good, per-good getters answer 0 for it.
    void setSailors(std::uint32_t sailors);
    void setCountValue(std::uint32_t value);
    void setThreeValue(std::size_t i, std::uint32_t value);
    void setValueA(std::uint32_t value);
    void setValueB(std::uint32_t value);
    void setSmallValue(std::uint16_t value);
    void setFlagByte(std::uint8_t value);
    void setCountA(std::uint32_t good, std::uint16_t count);
    void setCountB(std::uint32_t good, std::uint16_t count);
    void setStockThresholds(std::uint32_t good, const Thresholds& thresholds);
    void setConsumptionRemainder(std::uint32_t good, std::uint16_t remainder);
    void setValueC(std::uint32_t good, std::uint16_t value);
    void setProductionEntry(std::size_t i, const ProductionEntry& entry);

    std::uint32_t sailors() const { return m_sailors; }
    std::uint32_t countValue() const { return m_countValue; }
    std::uint32_t threeValue(std::size_t i) const { return i < m_threeValues.size() ? m_threeValues[i] : 0; }
    std::uint32_t valueA() const { return m_valueA; }
    std::uint32_t valueB() const { return m_valueB; }
    std::uint16_t smallValue() const { return m_smallValue; }
    std::uint8_t flagByte() const { return m_flagByte; }
    std::uint16_t countA(std::uint32_t good) const { return isGood(good) ? m_countsA[good] : 0; }
    std::uint16_t countB(std::uint32_t good) const { return isGood(good) ? m_countsB[good] : 0; }
    Thresholds stockThresholds(std::uint32_t good) const { return isGood(good) ? m_stockThresholds[good] : Thresholds{}; }
    std::uint16_t consumptionRemainder(std::uint32_t good) const { return isGood(good) ? m_consumptionRemainders[good] : 0; }
    std::uint16_t valueC(std::uint32_t good) const { return isGood(good) ? m_valuesC[good] : 0; }
    // i below kProductionCount.
    const ProductionEntry& productionEntry(std::size_t i) const { return m_productionEntries[i]; }
    std::uint32_t secondChangeBits() const { return m_secondChangeBits; }
    void clearSecondChangeBits() { m_secondChangeBits = 0; }
    void clearSecondChangeBits(std::uint32_t bits) { m_secondChangeBits &= ~bits; }
    // Marks the good's bit of the second change word whether or not anything changed.
    void markGoodChanged(std::uint32_t good)
    {
        if (isGood(good)) {
            m_secondChangeBits |= goodBit(good);
        }
    }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.m_countValue, self.m_threeValues, self.m_valueA, self.m_valueB, self.m_sailors,
                self.m_secondChangeBits);
        if (version >= 1) {
            v.field(self.m_smallValue);
        } else {
            v.as(self.m_smallValue, Serialization::Stored<std::int8_t>{}); // sign-extended
        }
        v.field(self.m_flagByte, self.m_countsA, self.m_countsB, self.m_stockThresholds, self.m_consumptionRemainders,
                self.m_valuesC, self.m_productionEntries);
        v.repair(self, [](auto& market) { market.repairLastGood(); });
    }

private:
    friend struct SyncBody<TradeContainer>;

    // Empties the last good when its amount is damaged.
    void repairLastGood();

    std::uint32_t m_countValue = 0;
    std::array<std::uint32_t, 3> m_threeValues = {};
    std::uint32_t m_valueA = 0;
    std::uint32_t m_valueB = 0;
    std::uint32_t m_sailors = 0;
    std::uint32_t m_secondChangeBits = 0xFFFFFFFF;
    std::uint16_t m_smallValue = 0;
    std::uint8_t m_flagByte = 0;
    std::array<std::uint16_t, kGoodCount> m_countsA = {};
    std::array<std::uint16_t, kGoodCount> m_countsB = {};
    std::array<Thresholds, kGoodCount> m_stockThresholds = {};
    std::array<std::uint16_t, kGoodCount> m_consumptionRemainders = {};
    std::array<std::uint16_t, kGoodCount> m_valuesC = {};
    std::array<ProductionEntry, kProductionCount> m_productionEntries = {};
};

} // namespace Database
