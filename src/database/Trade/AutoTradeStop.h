#pragma once
#include "core/RefPtr.h"
#include "database/GameNumbers.h"
#include "database/Towns/Town.h"
#include "database/Trade/OrderEntry.h"
#include "services/serialization/Fields.h"

#include <array>
#include <cstdint>

namespace Database {

// A stop of an automatic trade route: a town and, for each of the 20 goods, an order in two
// halves, whether the good is traded there and its place in the order in which the goods are
// handled. The traded goods stand at the front of that order.
class AutoTradeStop {
public:
    static constexpr std::uint8_t kLayoutVersion = 1;
    // The activity of a good that has an order at the stop; any other value leaves it out.
    static constexpr std::uint32_t kActive = 2;
    static constexpr std::uint32_t kFirstHalf = 1;
    static constexpr std::uint32_t kSecondHalf = 2;

    // One half of a good's order as getOrder reports it.
    enum class OrderCode : std::uint8_t {
        None = 0,
        First = 1,
        Second = 2,
        FirstNegative = 3, // the first half with a negative price: the second kind of its pair
        SecondNegative = 4,
    };
    struct Order {
        OrderCode code = OrderCode::None;
        std::int32_t amount = 0;
        float price = 0; // the limit, never negative
        std::uint32_t good = kNoGood;
    };

    AutoTradeStop();
    explicit AutoTradeStop(Town* town);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.field(self.m_town, self.m_flagA, self.m_flagB, self.m_order, self.m_activity, self.m_entries);
        if (version == 0) {
            v.onLoad(self, [](auto& stop) { stop.divideByStandardPrices(); });
        }
        v.require(self, [](const auto& stop) { return stop.hasValidOrder(); });
    }

    // Goods with activity kActive.
    std::uint32_t countActive() const;
    // Stores a half of a good's order (goods 0..19); a good not yet traded at the stop joins the
    // end of the traded block.
    void setFirst(std::int32_t amount, std::uint32_t good, float price);
    void setSecond(std::int32_t amount, std::uint32_t good, float price);
    // The same with the half's price made negative (a zero price becomes -1).
    void negateFirst(std::int32_t amount, std::uint32_t good);
    void negateSecond(std::int32_t amount, std::uint32_t good);
    // Half kFirstHalf, or any other number for the second half.
    Order getOrder(std::uint32_t good, std::uint32_t half) const;
    // The order of the good at a position of the processing order; good kNoGood when none.
    Order getOrderAt(std::uint32_t position, std::uint32_t half) const;
    // The good at a position when it is traded at the stop, else kNoGood.
    std::uint32_t activeGoodAt(std::uint32_t position) const;
    // Moves a traded good to a position, at most the last of the traded block.
    void moveInOrder(std::uint32_t good, std::uint32_t position);
    void setActivity(std::uint32_t good, std::uint32_t value);
    // Whether the processing order holds each good exactly once.
    bool hasValidOrder() const;

    Town* town() const { return m_town.get(); }
    void setTown(Town* town) { m_town = town; }
    bool flagA() const { return m_flagA; }
    bool flagB() const { return m_flagB; }
    void setFlagA(bool on) { m_flagA = on; }
    void setFlagB(bool on) { m_flagB = on; }
    // Position to good.
    const std::array<std::uint32_t, kGoodCount>& order() const { return m_order; }
    std::uint32_t activity(std::uint32_t good) const { return good < kGoodCount ? m_activity[good] : 0; }
    const OrderEntry& entry(std::uint32_t good) const { return m_entries.at(good); }
    // Stores both halves of a good's order as they are; whether the good is traded stays.
    void setEntry(std::uint32_t good, const OrderEntry& entry)
    {
        if (good < kGoodCount) {
            m_entries[good] = entry;
        }
    }

private:
    friend class AutoTradeRoute; // reads and writes the stream form

    void activate(std::uint32_t good);
    void divideByStandardPrices();
    // Without an office in the stop's town, orders with the office (negative prices) become
    // market orders; a good with both halves at the office is no longer traded.
    void dropOfficeOrders();

    Core::RefPtr<Town> m_town;
    bool m_flagA = true;
    bool m_flagB = false;
    std::array<std::uint32_t, kGoodCount> m_order;
    std::array<std::uint32_t, kGoodCount> m_activity = {};
    std::array<OrderEntry, kGoodCount> m_entries = {};
};

} // namespace Database
