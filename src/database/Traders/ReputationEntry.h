#pragma once
#include "core/RefPtr.h"
#include "database/Towns/Town.h"

#include <cstdint>

namespace Database {

// A trader's standing in one town, owned by the trader.
struct ReputationEntry {
    static constexpr std::int32_t kMinValue = -1000;
    static constexpr std::int32_t kMaxValue = 1000;
    static constexpr float kMinFactor = -1.0f;
    static constexpr float kMaxFactor = 1.0f;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.town, self.value, self.officeStanding, self.factor);
    }

    Core::RefPtr<Town> town;
    std::int32_t value = 0; // kMinValue..kMaxValue
    std::uint32_t officeStanding = 0; // 0..1000
    float factor = 0.0f; // the popularity, kMinFactor..kMaxFactor
};

} // namespace Database
