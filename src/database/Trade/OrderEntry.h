#pragma once
#include "services/serialization/Fields.h"

#include <cstdint>
#include <limits>

namespace Database {

// One good's order at an automatic trade stop or with a store keeper: two halves, each a price
// and an amount. The prices are factors of the good's standard price; a negative price marks
// the second kind of order of its half, its magnitude being the limit.
struct OrderEntry {
    static constexpr std::uint8_t kLayoutVersion = 3;

    // What a price comes to where the stored value means nothing: an infinite factor of layout
    // 1, or an integer price of a good without a standard price.
    static constexpr float kNeutralPrice0 = 0.9f;
    static constexpr float kNeutralPrice1 = 1.1f;

    // Layouts 0 to 2 stored the amounts in 16 bits, their largest value meaning no limit.
    static constexpr std::int16_t kNarrowUnlimited = 0x7FFF;
    static constexpr std::int32_t kUnlimited = std::numeric_limits<std::int32_t>::max();

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        using Serialization::Stored;
        if (version == 0) {
            v.convert(self, Stored<std::int32_t>{}, [](auto& entry, std::int32_t price) { entry.price0 = static_cast<float>(price); });
            v.convert(self, Stored<std::int32_t>{}, [](auto& entry, std::int32_t price) { entry.price1 = static_cast<float>(price); });
        } else {
            v.field(self.price0, self.price1);
        }
        if (version == 1) {
            v.onLoad(self, [](auto& entry) { entry.replaceInfinitePrices(); });
        }
        if (version >= 3) {
            v.field(self.amount0, self.amount1);
        } else {
            v.convert(self, Stored<std::int16_t>{}, [](auto& entry, std::int16_t amount) { entry.amount0 = widenedAmount(amount); });
            v.convert(self, Stored<std::int16_t>{}, [](auto& entry, std::int16_t amount) { entry.amount1 = widenedAmount(amount); });
        }
    }

    // Turns integer prices into factors of the good's standard price.
    void divideByStandardPrice(std::uint32_t good);
    // A stored integer price as a factor of a standard price. A good without a standard price
    // (its rule key missing) gets the neutral factor with the price's sign, not an infinite one.
    static float priceFactor(float price, std::int32_t standardPrice, float neutral);

    float price0 = 0;
    float price1 = 0;
    std::int32_t amount0 = 0;
    std::int32_t amount1 = 0;

private:
    void replaceInfinitePrices();
    static std::int32_t widenedAmount(std::int16_t amount) { return amount == kNarrowUnlimited ? kUnlimited : amount; }
};

} // namespace Database
