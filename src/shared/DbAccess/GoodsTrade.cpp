/*
 * Prices goods from a curve over the market's stock, with four thresholds and five factors: the
 * factor runs in a straight line between neighbouring points and stays flat above the last
 * threshold. Trading an amount costs the area under the curve between the stock before and after,
 * times the base price, cut to a whole number. Other routines go the opposite way and find the
 * amount that fits a budget or a price limit. Only transferGoods changes containers; it is handed
 * a total price and does not compute one.
 */
#include "shared/DbAccess/GoodsTrade.h"

#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Truncate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Shared::DbAccess {

namespace {

using Database::GoodsContainer;
using Database::TradeContainer;
using Database::World;
using Thresholds = TradeContainer::Thresholds;

constexpr float kHalf = 0.5f;
constexpr float kFlatSlope = 1.1920929e-7f; // 2^-23: a segment that does not rise
constexpr float kUnitPriceLift = 1.1920929e-7f;
constexpr float kRoundingLift = 0.001f;
constexpr std::int32_t kNoLimit = 2147483647;

bool isGood(std::uint32_t good)
{
    return GoodsContainer::isGood(good);
}

// Stocks and thresholds are unsigned when they become reals.
float real(std::uint32_t value)
{
    return static_cast<float>(value);
}

// A count of units from a real: truncated, 0 for NaN and below, the largest count above it.
std::uint32_t wholeUnits(float value)
{
    if (!(value > 0.0f)) {
        return 0;
    }
    // The bound is 2^32 because the largest 32-bit count has no exact float. Converting a float at
    // or above it would be undefined.
    if (value >= 4294967296.0f) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

// Cuts a 64-bit result to the 32-bit range instead of letting it wrap. amountAtPrice uses it for a
// count of units as well.
std::int32_t clampedMoney(std::int64_t money)
{
    constexpr std::int64_t kLeast = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(money, kLeast, kMost));
}

// Units of a segment that a budget buys from its top down, and their cost.
struct Fraction {
    std::uint32_t units = 0;
    float cost = 0.0f;
};

// lowFactor is the factor at the segment's lower end, part the units between it and the stock.
Fraction segmentFraction(float budget, std::uint32_t part, float slope, float width, float lowFactor)
{
    Fraction fraction;
    // Here every unit costs lowFactor: a budget of 10 at 1.5 buys 6 units for 9. A lowFactor of 0
    // or less buys nothing, which also avoids the division.
    if (slope <= kFlatSlope) {
        const std::uint32_t units = lowFactor > 0.0f ? wholeUnits(budget / lowFactor) : 0;
        fraction.units = std::min(units, part);
        fraction.cost = lowFactor * real(fraction.units);
        return fraction;
    }
    const float partReal = real(part);
    const float top = lowFactor + partReal * slope / width; // the factor at the stock
    const float half = slope * kHalf / width;
    const float a = top / half;
    const float discriminant = a * 0.25f * a - (-budget / half);
    const float root = discriminant > 0.0f ? std::sqrt(discriminant) : 0.0f;
    const auto inPart = [partReal](float q) { return q < 0.0f || q > partReal ? 0.0f : q; };
    const float q = std::max(inPart(root - a * kHalf), inPart(-root - a * kHalf));
    fraction.units = wholeUnits(q);
    fraction.cost = top * q + q * (q * half);
    return fraction;
}

// The price of a cost in curve units, lowered to the money when above it.
std::int32_t chargedPrice(float basePrice, float cost, std::int32_t money)
{
    // Float rounding can bring the product slightly above the money; the minimum keeps the charge
    // within it.
    return std::min(truncateToInt(basePrice * cost), money);
}

} // namespace

std::int32_t basePrice(const DataMgr& rules, std::uint32_t good)
{
    return rules.goodsPrices.standardPrice(good);
}

PriceFactors priceCurve(const TradeContainer& market, std::uint32_t good, const World& world)
{
    for (std::size_t i = 0; i < TradeContainer::kProductionCount; ++i) {
        const Database::ProductionEntry& entry = market.productionEntry(i);
        // The entries are packed from the front, so the first empty one ends the search. A good
        // that is not listed gets the world's default curve.
        if (entry.good >= Database::ProductionEntry::kEmpty) {
            break;
        }
        if (entry.good == good) {
            return entry.values;
        }
    }
    return world.defaultPriceCurve();
}

// Gives the factor at a single stock level. With thresholds 100 and 200 and factors 1.5 and 1.0 at
// them, a stock of 150 lies halfway and gives 1.25.
float priceFactor(const World& world, std::uint32_t good, const TradeContainer& market, std::uint32_t stock)
{
    if (!isGood(good)) {
        return 0.0f;
    }
    const PriceFactors f = priceCurve(market, good, world);
    const Thresholds t = market.stockThresholds(good);
    if (stock >= t[3]) {
        return f[4];
    }
    if (stock == 0) {
        return f[0];
    }
    // Finds the highest threshold below the stock. The next one is then at or above the stock, so
    // the width is never 0, even where thresholds coincide.
    for (std::size_t k = 3; k-- > 0;) {
        if (t[k] < stock) {
            const float d = real(stock - t[k]) / real(t[k + 1] - t[k]);
            return f[k + 1] * (1.0f - d) + d * f[k + 2];
        }
    }
    // The stock is above 0 and not above t[0] here, so t[0] cannot be 0.
    const float d = real(stock) / real(t[0]);
    return f[0] * (1.0f - d) + d * f[1];
}

// Adds up one trapezoid per segment: the mean of the factors at both ends times the units between
// them. With t[0] = 100 and factors 2 and 1, going from 0 to 50 gives (2 - 0.25) * 50 = 87.5.
float curveIntegral(std::uint32_t from, std::uint32_t to, const PriceFactors& f, const Thresholds& t)
{
    if (from > to) {
        return 0.0f;
    }
    float sum = 0.0f;
    std::uint32_t c = from;
    if (c < t[0]) {
        const float slope = f[1] - f[0];
        const float h = real(c) / real(t[0]) * slope; // the rise from F0 to the factor at c
        if (to <= t[0]) {
            return (f[0] + (slope * (real(to) / real(t[0])) + h) * kHalf) * real(to - c);
        }
        sum = (f[0] + (slope + h) * kHalf) * real(t[0] - c);
        c = t[0];
    }
    // From here on c is at or above the lower end of each segment it enters.
    for (std::size_t k = 1; k < 4; ++k) {
        // Coinciding thresholds are skipped by this test, so width is never 0 below.
        if (c < t[k]) {
            const float slope = f[k + 1] - f[k];
            const float width = real(t[k] - t[k - 1]);
            const float m = real(c - t[k - 1]) / width * slope;
            if (to <= t[k]) {
                return sum + (f[k] + (m + slope * (real(to - t[k - 1]) / width)) * kHalf) * real(to - c);
            }
            sum = sum + (f[k] + (slope + m) * kHalf) * real(t[k] - c);
            c = t[k];
        }
    }
    return sum + f[4] * real(to - c);
}

// Selling to the market raises its stock, so the area runs upward from the present stock.
std::int32_t sellPrice(const DataMgr& rules, const World& world, std::uint32_t good, const TradeContainer& market,
                       std::uint32_t amount)
{
    if (!isGood(good)) {
        return 0;
    }
    const std::uint32_t stock = market.amount(good);
    // Stops at the largest count. A wrapped sum would be smaller than the stock, and curveIntegral
    // would return 0 for it.
    const std::uint32_t after = amount > std::numeric_limits<std::uint32_t>::max() - stock
                                    ? std::numeric_limits<std::uint32_t>::max()
                                    : stock + amount;
    const float area = curveIntegral(stock, after, priceCurve(market, good, world), market.stockThresholds(good));
    return truncateToInt(area * static_cast<float>(basePrice(rules, good)));
}

std::int32_t buyPrice(const DataMgr& rules, const World& world, std::uint32_t good, const TradeContainer& market,
                      std::uint32_t amount)
{
    if (!isGood(good)) {
        return 0;
    }
    const std::uint32_t stock = market.amount(good);
    // Worked out in 64 bits because an unsigned difference would wrap. Units beyond the stock are
    // not charged; materialCost prices those itself.
    const std::uint32_t from = static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t{stock} - amount, 0));
    const float area = curveIntegral(from, stock, priceCurve(market, good, world), market.stockThresholds(good));
    return truncateToInt(area * static_cast<float>(basePrice(rules, good)));
}

// Walks down the curve from the present stock, paying for whole segments until one costs more than
// is left, then buys part of that one. The stock variable always marks the upper end of what is
// still unbought.
PricedAmount amountForBudget(const DataMgr& rules, const World& world, std::uint32_t good, const TradeContainer& market,
                             std::int32_t money)
{
    if (!isGood(good) || money <= 0) {
        return {};
    }
    std::uint32_t stock = market.amount(good);
    const std::int32_t base = basePrice(rules, good);
    // A good without a positive base price costs nothing, so the whole stock is affordable. This
    // also protects the division by the base.
    if (base <= 0) {
        return {stock, 0};
    }
    const float p = static_cast<float>(base);
    const PriceFactors f = priceCurve(market, good, world);
    const Thresholds t = market.stockThresholds(good);

    // Dividing by the base price once lets the budget be compared directly with areas: 500 at a
    // base of 50 is 10 curve units.
    float budget = 1.0f / p * static_cast<float>(money); // in curve units
    std::uint32_t count = 0;
    float cost = 0.0f;

    if (t[3] < stock) {
        const std::uint32_t top = stock - t[3];
        const float topCost = real(top) * f[4];
        if (budget < topCost) {
            // f[4] is above 0 here, since a positive budget was less than the cost. The minimum
            // guards against rounding up past the stretch.
            const std::uint32_t units = std::min(wholeUnits(budget / f[4]), top);
            return {units, chargedPrice(p, real(units) * f[4], money)};
        }
        count = top;
        cost = topCost;
        budget = budget - topCost;
        stock = t[3];
    }
    for (std::size_t k = 3; k-- > 0;) {
        if (t[k] < stock) {
            const std::uint32_t part = stock - t[k];
            const float slope = f[k + 2] - f[k + 1];
            const float width = real(t[k + 1] - t[k]);
            // The same trapezoid as in curveIntegral, taken from the threshold up to the stock.
            const float segmentCost = (slope * (real(part) / width) * kHalf + f[k + 1]) * real(part);
            if (budget < segmentCost) {
                const Fraction fraction = segmentFraction(budget, part, slope, width, f[k + 1]);
                return {count + fraction.units, chargedPrice(p, fraction.cost + cost, money)};
            }
            count += part;
            budget = budget - segmentCost;
            cost = cost + segmentCost;
            stock = t[k];
        }
    }
    // Returning here also keeps a first threshold of 0 out of the division further down.
    if (stock == 0) {
        // The budget covered everything above the first threshold, and there is nothing below it.
        return {count, chargedPrice(p, cost, money)};
    }
    const std::uint32_t part = stock;
    const float slope = f[1] - f[0];
    const float width = real(t[0]);
    const float segmentCost = real(part) * (f[0] + real(part) / width * slope * kHalf);
    if (budget < segmentCost) {
        const Fraction fraction = segmentFraction(budget, part, slope, width, f[0]);
        return {count + fraction.units, chargedPrice(p, fraction.cost + cost, money)};
    }
    return {count + part, chargedPrice(p, cost + segmentCost, money)};
}

// Cuts the wish to the stock first, then prices it. Only when the money falls short does
// amountForBudget look for a smaller amount.
PricedAmount quotePurchase(const DataMgr& rules, const World& world, const TradeContainer& market, std::uint32_t good,
                           std::uint32_t amount, std::int32_t money)
{
    PricedAmount wanted{std::min(amount, market.amount(good)), 0};
    wanted.price = buyPrice(rules, world, good, market, wanted.amount);
    if (money >= wanted.price) {
        return wanted;
    }
    if (money <= 0) {
        return {};
    }
    return amountForBudget(rules, world, good, market, money);
}

PricedAmount quoteSale(const DataMgr& rules, const World& world, const TradeContainer& market, std::uint32_t good,
                       std::uint32_t amount, std::uint32_t held)
{
    // Only the units actually held are priced, so the price belongs to the returned amount.
    const std::uint32_t sold = std::min(amount, held);
    return {sold, sellPrice(rules, world, good, market, sold)};
}

PricedAmount affordableAmount(const DataMgr& rules, const TradeContainer& market, std::uint32_t good,
                              std::uint32_t amount, const Database::Trader& trader)
{
    const World* world = trader.world.get();
    if (world == nullptr) {
        return {};
    }
    return quotePurchase(rules, *world, market, good, amount, trader.money());
}

// Moves goods and keeps the receiver's average price per unit. The price is the total for the
// units moved, so the amount should be limited to the stock before it is quoted.
void transferGoods(std::uint32_t good, GoodsContainer& to, GoodsContainer& from, std::uint32_t amount,
                   std::int32_t price)
{
    if (!isGood(good)) {
        return;
    }
    const std::uint32_t given = from.amount(good);
    amount = std::min(amount, given);
    // Past this point received is at least 1, which makes the division below valid.
    if (amount == 0) {
        return;
    }
    const std::uint32_t held = to.amount(good);
    const std::uint32_t received = held + amount;
    // 10 units held at 5 plus 10 more for a total of 70 average (50 + 70) / 20 = 6.
    const float average = (to.price(good) * real(held) + static_cast<float>(price)) / real(received);
    to.setGoods(good, received, average);
    // The giver's average stays as it was, except that an emptied container goes back to 0.
    from.setGoods(good, given - amount, amount == given ? 0.0f : from.price(good));
}

// Values goods at the container's own average price, independent of the market curve.
PricedAmount stockValue(std::uint32_t amount, std::uint32_t good, const GoodsContainer& container)
{
    const std::uint32_t held = std::min(amount, container.amount(good));
    return {held, truncateToInt(container.price(good) * real(held))};
}

// The stock is a parameter, so a price can be asked for a level the market does not have;
// materialCost does this with 0.
std::int32_t unitPrice(const DataMgr& rules, std::uint32_t stock, const TradeContainer& market, std::uint32_t good,
                       const World& world)
{
    if (!isGood(good)) {
        return 0;
    }
    const float factor = priceFactor(world, good, market, stock) + kUnitPriceLift;
    return truncateToInt(factor * static_cast<float>(basePrice(rules, good)));
}

// Takes the first factor directly, without the lift or the threshold test of unitPrice. When all
// thresholds are 0, unitPrice at stock 0 uses the last factor instead.
std::int32_t emptyStockPrice(const DataMgr& rules, const World& world, std::uint32_t good, const TradeContainer& market)
{
    if (!isGood(good)) {
        return 0;
    }
    return truncateToInt(static_cast<float>(basePrice(rules, good)) * priceCurve(market, good, world)[0]);
}

namespace {

// The stock at which the curve reaches the limit between factors i - 1 and i.
std::uint32_t levelOf(float d, std::size_t i, const Thresholds& t)
{
    if (i == 1) {
        return wholeUnits(d * real(t[0]));
    }
    return wholeUnits(d * real(t[i - 1] - t[i - 2]) + real(t[i - 2]));
}

} // namespace

// Counts the units the market can take in before its factor falls to the limit, which is a factor
// and not money. With factors 2.0 and 1.5, t[0] = 100 and a limit of 1.75, the level is 50, so a
// stock of 20 leaves room for 30.
std::int32_t amountAtPrice(const World& world, std::uint32_t good, const TradeContainer& market, float limit)
{
    if (!isGood(good)) {
        return 0;
    }
    const PriceFactors f = priceCurve(market, good, world);
    if (limit > f[0]) {
        return 0;
    }
    for (std::size_t i = 1; i < f.size(); ++i) {
        if (limit > f[i]) {
            // The earlier tests failed, so the limit is at most f[i - 1] and above f[i]; the
            // divisor cannot be 0.
            const float d = (limit - f[i - 1]) / (f[i] - f[i - 1]);
            const std::uint32_t level = levelOf(d, i, market.stockThresholds(good));
            const std::uint32_t stock = market.amount(good);
            return stock < level ? clampedMoney(std::int64_t{level} - stock) : 0;
        }
    }
    // No factor lies below the limit, so the curve sets no bound.
    return kNoLimit;
}

// The counterpart for taking goods out: the units that can leave before the factor rises above the
// limit. With the same curve and a stock of 80, 30 units can go.
std::uint32_t amountBelowPrice(const World& world, std::uint32_t good, const TradeContainer& market, float limit)
{
    if (!isGood(good)) {
        return 0;
    }
    const PriceFactors f = priceCurve(market, good, world);
    const std::uint32_t stock = market.amount(good);
    // Even an emptied market stays within the limit, so all of the stock qualifies.
    if (limit >= f[0]) {
        return stock;
    }
    for (std::size_t i = 1; i < f.size(); ++i) {
        if (limit >= f[i]) {
            const float d = f[i] == f[i - 1] ? 0.0f : (limit - f[i - 1]) / (f[i] - f[i - 1]);
            const std::uint32_t level = levelOf(d, i, market.stockThresholds(good));
            return level < stock ? stock - level : 0;
        }
    }
    return 0;
}

std::int32_t scaledBasePrice(const DataMgr& rules, std::uint32_t good, float factor)
{
    // The lift makes up for float error just below a whole number: 29.9995 becomes 30, while 29.99
    // still gives 29.
    return truncateToInt(static_cast<float>(basePrice(rules, good)) * factor + kRoundingLift);
}

std::int32_t guaranteeCost(const DataMgr& rules, std::uint32_t good, std::uint32_t amount, float factor)
{
    // Truncates once, after multiplying by the amount: base 10, factor 0.25 and 3 units give 7,
    // not 3 * 2.
    return truncateToInt(static_cast<float>(basePrice(rules, good)) * factor * real(amount));
}

// Sums the distance between the first and second threshold over all towns with a market. Bands of
// 100 to 250 and 50 to 120 add up to 220. Earlier contents of totals are overwritten.
void worldStockBandTotals(const World& world, std::array<std::int32_t, Database::kGoodCount>& totals)
{
    std::array<std::uint32_t, Database::kGoodCount> sums = {};
    for (const Core::RefPtr<Database::Town>& town : world.towns()) {
        const TradeContainer* market = town ? town->market() : nullptr;
        if (market == nullptr) {
            continue;
        }
        for (std::uint32_t good = 0; good < sums.size(); ++good) {
            const Thresholds t = market->stockThresholds(good);
            sums[good] += t[1] - t[0];
        }
    }
    for (std::size_t good = 0; good < sums.size(); ++good) {
        totals[good] = static_cast<std::int32_t>(sums[good]);
    }
}

// Prices what is in stock along the curve and the missing rest at one fixed unit price. For 50
// units with 30 in stock and a unit price of 12, the rest adds 20 * 12 = 240.
std::int32_t materialCost(const DataMgr& rules, const World& world, std::uint32_t good, const TradeContainer& market,
                          std::uint32_t amount, ShortfallPrice shortfall)
{
    const std::uint32_t stock = market.amount(good);
    if (stock >= amount) {
        return buyPrice(rules, world, good, market, amount);
    }
    const std::int32_t unit = shortfall == ShortfallPrice::UnitPriceAtEmptyStock
                                  ? unitPrice(rules, 0, market, good, world)
                                  : emptyStockPrice(rules, world, good, market);
    // The sum is formed in 64 bits, because a large shortfall times the unit price can exceed 32
    // bits.
    return clampedMoney(std::int64_t{buyPrice(rules, world, good, market, stock)} +
                        std::int64_t{amount - stock} * unit);
}

} // namespace Shared::DbAccess
