#pragma once
#include "database/GameNumbers.h"

#include <array>
#include <cstdint>

namespace Shared {

// Carts of the cart trains: capacity, running and construction costs and materials.
struct CartData {
    CartData() { constructionGoods.fill(Database::kNoGood); }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.capacity, self.dailyCosts, self.constructionCostsWorker, self.constructionCostsMaterial,
                self.constructionTime, self.constructionGoods, self.constructionAmounts);
    }

    std::uint16_t capacity = 0;
    std::uint32_t dailyCosts = 0;
    std::uint32_t constructionCostsWorker = 0;
    std::uint32_t constructionCostsMaterial = 0;
    std::uint8_t constructionTime = 0;
    std::array<std::uint8_t, 8> constructionGoods; // compacted to the front
    std::array<std::uint16_t, 8> constructionAmounts = {};
};

} // namespace Shared
