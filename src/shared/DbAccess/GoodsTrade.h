#pragma once
// Prices at a market and the movement of goods between two containers: the routines that the
// server's trade rules, the client's trade screens and the missions compute identically. A price
// curve gives the price factor over a market's stock (F0 at an empty stock, then linear between
// the good's four stock thresholds, F4 from the fourth on); the price of an amount is the area
// under the curve times the good's base price, truncated toward zero. All factor arithmetic is
// in 32-bit reals. A number that is no good (20 or more) prices 0 and moves nothing.
#include "database/GameNumbers.h"
#include "database/Trade/TradeContainer.h"

#include <array>
#include <cstdint>

namespace Database {
class GoodsContainer;
class Trader;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Shared::DbAccess {

using PriceFactors = std::array<float, 5>;

// An amount of a good and what it costs or is worth.
struct PricedAmount {
    std::uint32_t amount = 0;
    std::int32_t price = 0;

    bool operator==(const PricedAmount&) const = default;
};

// Where the shortfall of a material that a market lacks is priced.
enum class ShortfallPrice : std::uint8_t {
    UnitPriceAtEmptyStock, // carts and ships: unitPrice at stock 0
    EmptyStockPrice,       // buildings and upgrades: emptyStockPrice
};

// The good's base price from the rule tables; 0 for a number that is no good.
std::int32_t basePrice(const DataMgr& rules, std::uint32_t good);

// The market's curve for the good: its production entry's (searched up to the first empty one)
// or the world's default.
PriceFactors priceCurve(const Database::TradeContainer& market, std::uint32_t good, const Database::World& world);
float priceFactor(const Database::World& world, std::uint32_t good, const Database::TradeContainer& market,
                  std::uint32_t stock);
// The area under the curve between two stocks, from <= to.
float curveIntegral(std::uint32_t from, std::uint32_t to, const PriceFactors& curve,
                    const Database::TradeContainer::Thresholds& thresholds);

// What the market pays for an amount brought in.
std::int32_t sellPrice(const DataMgr& rules, const Database::World& world, std::uint32_t good,
                       const Database::TradeContainer& market, std::uint32_t amount);
// What a buyer pays for an amount taken out; beyond the stock only the stock is priced.
std::int32_t buyPrice(const DataMgr& rules, const Database::World& world, std::uint32_t good,
                      const Database::TradeContainer& market, std::uint32_t amount);
// The units that money buys from the top of the stock down, and their price (never above the
// money). With a base price of 0 or less the whole stock at price 0; money of 0 or less buys nothing.
PricedAmount amountForBudget(const DataMgr& rules, const Database::World& world, std::uint32_t good,
                             const Database::TradeContainer& market, std::int32_t money);
// The trade quote: a trade with a market as the server carries it out, which the trade screen
// shows and sends as it is. The room in the carrier is the caller's to apply first.
// A purchase: the amount clamped to the stock and to the money, with what it costs. Money that
// pays for only part buys the units it covers; money of 0 or less buys nothing.
PricedAmount quotePurchase(const DataMgr& rules, const Database::World& world, const Database::TradeContainer& market,
                           std::uint32_t good, std::uint32_t amount, std::int32_t money);
// A sale: the amount clamped to the units the seller holds, with what the market pays for them.
PricedAmount quoteSale(const DataMgr& rules, const Database::World& world, const Database::TradeContainer& market,
                       std::uint32_t good, std::uint32_t amount, std::uint32_t held);
// The purchase quote with the trader's world and money. A trader without a world buys nothing.
PricedAmount affordableAmount(const DataMgr& rules, const Database::TradeContainer& market, std::uint32_t good,
                              std::uint32_t amount, const Database::Trader& trader);
// Moves at most the giver's stock and carries the price into the receiver's average price; the
// giver's average goes to 0 when it gives its whole stock.
void transferGoods(std::uint32_t good, Database::GoodsContainer& to, Database::GoodsContainer& from,
                   std::uint32_t amount, std::int32_t price);
// The amount clamped to the stock, valued at the average purchase price.
PricedAmount stockValue(std::uint32_t amount, std::uint32_t good, const Database::GoodsContainer& container);

// One unit at that stock.
std::int32_t unitPrice(const DataMgr& rules, std::uint32_t stock, const Database::TradeContainer& market,
                       std::uint32_t good, const Database::World& world);
// One unit at an empty market.
std::int32_t emptyStockPrice(const DataMgr& rules, const Database::World& world, std::uint32_t good,
                             const Database::TradeContainer& market);
// The units that can still be sold before the factor falls to the limit (a falling curve);
// 2147483647 when it never does.
std::int32_t amountAtPrice(const Database::World& world, std::uint32_t good, const Database::TradeContainer& market,
                           float limit);
// The units that can still be bought before the factor rises to the limit.
std::uint32_t amountBelowPrice(const Database::World& world, std::uint32_t good, const Database::TradeContainer& market,
                               float limit);
std::int32_t scaledBasePrice(const DataMgr& rules, std::uint32_t good, float factor);
// The cost of a price guarantee for an amount.
std::int32_t guaranteeCost(const DataMgr& rules, std::uint32_t good, std::uint32_t amount, float factor);
// Per good, the width of the first stock band (second threshold minus first) summed over the
// markets of the world's towns.
void worldStockBandTotals(const Database::World& world, std::array<std::int32_t, Database::kGoodCount>& totals);

// The cost of an amount of a material bought in a market: its buying price where the market
// holds it, and the missing units at the given unit price.
std::int32_t materialCost(const DataMgr& rules, const Database::World& world, std::uint32_t good,
                          const Database::TradeContainer& market, std::uint32_t amount, ShortfallPrice shortfall);

} // namespace Shared::DbAccess
