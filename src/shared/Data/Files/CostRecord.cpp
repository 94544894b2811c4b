/*
 * Builds cost records from the number lists of the rule files and converts the single money value
 * of the oldest stored layout into the four levels.
 */
#include "shared/Data/Files/CostRecord.h"

#include <algorithm>
#include <limits>

namespace Shared {

namespace {

std::int32_t clampedLevel(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::array<std::int32_t, 4> CostRecord::layoutZeroMoney(std::int32_t c)
{
    // Widened first so that the products cannot overflow: for 1000000000 the second level is
    // 2000000000 and the third is clamped to 2147483647.
    const std::int64_t wide = c;
    return {c, clampedLevel(2 * wide), clampedLevel(3 * wide), 0};
}

CostRecord CostRecord::fromLists(std::span<const std::int32_t, kMoneyValues> money,
                                 std::span<const std::int32_t, kGoodsValues> goodsList)
{
    CostRecord record;
    // The duration sits between the third and fourth levels: {100, 200, 300, 5, 400} gives the
    // money 100, 200, 300, 400 and the duration 5.
    record.money = {money[0], money[1], money[2], money[4]};
    record.duration = static_cast<std::uint8_t>(money[3]);
    for (std::size_t slot = 0; slot < record.goods.size(); ++slot) {
        const std::int32_t good = goodsList[slot * 2];
        const std::int32_t amount = goodsList[slot * 2 + 1];
        // A refused pair keeps its empty slot; later pairs do not move up.
        if (good >= 0 && good < Database::kNoGood && amount > 0) {
            record.goods[slot] = static_cast<std::uint8_t>(good);
            record.amounts[slot] = static_cast<std::uint16_t>(amount);
        }
    }
    return record;
}

} // namespace Shared
