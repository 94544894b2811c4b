#pragma once
// The synchronised fields of the fleet: convoys, ships, captains, cart trains, their route logic and the goods containers (the forms: SyncFields.h).
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/ProductionEntry.h"
#include "database/Trade/TradeContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "shared/Sync/SyncFields.h"

#include <cstdint>

namespace Database {

template <>
struct SyncBody<Convoy> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        const std::uint32_t bits = v.changes(record);
        // State and mode travel as bytes; every value the rules give them fits one.
        if (v.has(bits, Convoy::kChangeState)) {
            v.template as<std::uint8_t>(record.m_state);
        }
        if (v.has(bits, Convoy::kChangeMode)) {
            v.template as<std::uint8_t>(record.m_mode);
        }
        if (v.has(bits, Convoy::kChangeValuesOP)) {
            v.field(record.m_valueO, record.m_valueP);
        }
        if (v.has(bits, Convoy::kChangeFlags)) {
            v.field(record.m_flagWord);
        }
        if (v.has(bits, Convoy::kChangeByteN)) {
            v.field(record.m_byteN);
        }
        if (v.has(bits, Convoy::kChangeTownIndex)) {
            v.field(record.m_townIndex);
        }
        if (v.has(bits, Convoy::kChangeCondition)) {
            v.field(record.m_condition);
        }
        v.done(record);
    }
};

template <>
struct SyncBody<Ship> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        const std::uint32_t bits = v.changes(record);
        if (v.has(bits, Ship::kChangeFlag)) {
            // The flag is kept as 0 or 1 whatever byte arrives.
            const auto flag = v.template value<std::uint8_t>(record.m_shipFlag != 0 ? 1 : 0);
            if constexpr (V::kApplies) {
                record.m_shipFlag = flag != 0 ? 1 : 0;
            }
        }
        if (v.has(bits, Ship::kChangeValueR)) {
            v.field(record.m_valueR); // the crew in thousandths of a sailor
        }
        if (v.has(bits, Ship::kChangeHitPoints)) {
            v.field(record.m_hitPoints);
        }
        if (v.has(bits, Ship::kChangeSpeed)) {
            v.field(record.m_speed);
        }
        if (v.has(bits, Ship::kChangeValueQ)) {
            v.field(record.m_valueQ); // the step until which the ship is worked on
        }
        v.done(record);
    }
};

template <>
struct SyncBody<Captain> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        const std::uint32_t bits = v.changes(record);
        if (v.has(bits, Captain::kChangeSkills)) {
            for (std::uint32_t skill = 0; skill < Captain::kSkillCount; ++skill) {
                const float value = v.template value<float>(record.m_skills[skill]);
                // Through the setter, which keeps a skill within 0..5.
                if constexpr (V::kApplies) {
                    record.setSkill(skill, value);
                }
            }
        }
        v.done(record);
    }
};

template <>
struct SyncBody<Trek> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        const std::uint32_t bits = v.changes(record);
        if (v.has(bits, Trek::kChangeNoticeFlags)) {
            v.field(record.m_noticeFlags);
        }
        if (v.has(bits, Trek::kChangeFlags)) {
            v.field(record.m_flags);
        }
        if (v.has(bits, Trek::kChangeCarts)) {
            v.field(record.m_carts);
        }
        if (v.has(bits, Trek::kChangeGuards)) {
            v.field(record.m_guards);
        }
        if (v.has(bits, Trek::kChangeBattles)) {
            v.field(record.m_battles);
        }
        v.done(record);
    }
};

template <>
struct SyncBody<AutoTradeLogic> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        const std::uint32_t bits = v.changes(record);
        // The bit marks a closed round: what the clients show is the last round's figures.
        if (v.has(bits, AutoTradeLogic::kChangeRoundResults)) {
            constexpr std::size_t last = AutoTradeLogic::index(AutoTradeLogic::Round::Last);
            using Value = AutoTradeLogic::Value;
            v.field(record.m_roundTime[last]);
            // The six sums the profit is made of.
            for (const Value value : {Value::A, Value::B, Value::C, Value::D, Value::E, Value::F}) {
                v.field(record.m_values[AutoTradeLogic::index(value)][last]);
            }
            v.field(record.m_values[AutoTradeLogic::index(Value::G)][last],
                    record.m_values[AutoTradeLogic::index(Value::H)][last]);
            v.field(record.m_load[last], record.m_bestLoad[last], record.m_profit, record.m_bestStop[last]);
        }
        if (v.has(bits, AutoTradeLogic::kChangeStartTime)) {
            v.field(record.m_startTime);
        }
        v.done(record);
    }
};

template <>
struct SyncBody<GoodsContainer> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        const std::uint32_t bits = v.changes(record);
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            if (!v.has(bits, GoodsContainer::goodBit(good))) {
                continue;
            }
            const auto amount = v.template value<std::uint32_t>(record.m_amounts[good]);
            const auto price = v.template value<float>(record.m_prices[good]);
            // Through the setter, which keeps the total in step; a price of -0.1 or below keeps
            // the stored one.
            if constexpr (V::kApplies) {
                record.setGoods(good, amount, price);
            }
        }
        if (v.has(bits, GoodsContainer::kCapacityChanged)) {
            v.field(record.m_capacity);
        }
        v.done(record);
    }
};

template <>
struct SyncBody<TradeContainer> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        // The market's own word drives its part; the goods part follows under the record's word.
        const auto bits = v.template word<std::uint32_t>(record.m_secondChangeBits);
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            if (v.has(bits, GoodsContainer::goodBit(good))) {
                v.field(record.m_countsA[good], record.m_countsB[good]);
                for (std::uint32_t& threshold : record.m_stockThresholds[good]) {
                    v.field(threshold);
                }
            }
        }
        if (v.has(bits, TradeContainer::kFlagByteChanged)) {
            v.field(record.m_flagByte);
        }
        if (v.has(bits, TradeContainer::kCountValueChanged)) {
            v.field(record.m_countValue);
        }
        if (v.has(bits, TradeContainer::kValueAChanged)) {
            v.field(record.m_valueA);
        }
        if (v.has(bits, TradeContainer::kValueBChanged)) {
            v.field(record.m_valueB);
        }
        if (v.has(bits, TradeContainer::kSailorsChanged)) {
            v.field(record.m_sailors);
        }
        for (std::uint32_t i = 0; i < record.m_threeValues.size(); ++i) {
            if (v.has(bits, TradeContainer::kFirstThreeValueChanged << i)) {
                v.field(record.m_threeValues[i]);
            }
        }
        if (v.has(bits, TradeContainer::kSmallValueChanged)) {
            v.field(record.m_smallValue);
        }
        for (std::uint32_t i = 0; i < TradeContainer::kProductionCount; ++i) {
            if (v.has(bits, TradeContainer::kFirstProductionChanged << i)) {
                demandOrder(record.m_productionEntries[i], v);
            }
        }
        // The market's own word is saved with it: a client's copy ends cleared as the server's does.
        if constexpr (V::kApplies) {
            record.m_secondChangeBits = 0;
        }
        v.clear(record.m_secondChangeBits);
        SyncBody<GoodsContainer>::fields(static_cast<GoodsContainer&>(record), v);
    }

private:
    // A demand order is a byte that says what follows: an empty order (its good 20 or more)
    // nothing; one whose values changed its good, amount and five values; any other only the
    // amount still wanted, behind the marker 255.
    template <class V>
    static void demandOrder(ProductionEntry& order, V& v)
    {
        constexpr std::uint8_t kAmountOnly = 255;
        const auto head = v.template value<std::uint8_t>(
            order.good >= ProductionEntry::kEmpty ? static_cast<std::uint8_t>(ProductionEntry::kEmpty)
            : order.valuesChanged != 0            ? static_cast<std::uint8_t>(order.good)
                                                  : kAmountOnly);
        if (head == kAmountOnly) {
            v.field(order.value);
            return;
        }
        if constexpr (V::kApplies) {
            order.good = head;
        }
        if (head < ProductionEntry::kEmpty) {
            v.field(order.value);
            for (float& value : order.values) {
                v.field(value);
            }
            v.clear(order.valuesChanged);
        }
    }
};

template <>
struct SyncBody<LimitedContainer> {
    template <class Self, class V>
    static void fields(Self& record, V& v)
    {
        // The storage's limit word drives its part; the goods part follows under the record's word.
        const auto bits = v.template word<std::uint32_t>(record.m_limitChangeBits);
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            if (v.has(bits, GoodsContainer::goodBit(good))) {
                v.field(record.m_limits[good]);
            }
        }
        if constexpr (V::kApplies) {
            record.m_limitChangeBits |= bits;
        }
        v.clear(record.m_limitChangeBits);
        SyncBody<GoodsContainer>::fields(static_cast<GoodsContainer&>(record), v);
    }
};

} // namespace Database
