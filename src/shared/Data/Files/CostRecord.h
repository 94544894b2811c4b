#pragma once
#include "database/GameNumbers.h"
#include "services/serialization/Fields.h"

#include <array>
#include <cstdint>
#include <span>

namespace Shared {

// The cost of one construction project: money by difficulty level, a progress divisor and up to
// four building materials.
struct CostRecord {
    // Layout 0 held one money value c for the first three levels: c, 2c, 3c.
    static constexpr std::uint32_t kLayoutVersion = 1;
    static constexpr std::size_t kMoneyValues = 5; // levels 0 to 2, duration, level 3
    static constexpr std::size_t kGoodsValues = 8; // four (good, amount) pairs

    CostRecord() { goods.fill(Database::kNoGood); }

    // From the money list and the goods list; a pair whose good is not 0 to 19 or whose amount is
    // not positive leaves its slot empty.
    static CostRecord fromLists(std::span<const std::int32_t, kMoneyValues> money,
                                std::span<const std::int32_t, kGoodsValues> goodsList);

    // The levels of layout 0's one money value c: c, 2c, 3c and 0, each 32-bit level clamped to
    // the nearest end of the range where the product leaves it.
    static std::array<std::int32_t, 4> layoutZeroMoney(std::int32_t c);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        if (version >= 1) {
            v.field(self.money);
        } else {
            v.convert(self, Serialization::Stored<std::int32_t>{},
                      [](auto& record, std::int32_t c) { record.money = layoutZeroMoney(c); });
            // No writer stored a value whose third level leaves 32 bits: checked input is refused.
            v.require(self, [](const auto& record) {
                return std::int64_t{record.money[2]} == 3 * std::int64_t{record.money[0]};
            });
        }
        v.field(self.duration, self.goods, self.amounts);
    }

    std::array<std::int32_t, 4> money = {};
    std::uint8_t duration = 0;
    std::array<std::uint8_t, 4> goods;
    std::array<std::uint16_t, 4> amounts = {};
};

} // namespace Shared
