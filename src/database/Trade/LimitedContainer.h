#pragma once
#include "database/Trade/GoodsContainer.h"

#include <array>
#include <cstdint>

namespace Database {

// An office's storage: a goods container with a limit per good. The limit change bits (bit g
// for good g's limit) are the synchronisation's; they are not saved.
class LimitedContainer : public Record<LimitedContainer, GoodsContainer> {
public:
    static constexpr const char* kTypeName = "LimitedContainer";
    static constexpr std::uint32_t kTypeVersion = 1;

    // Per-good setters ignore a number that is no good, getters answer 0 for it.
    void setLimit(std::uint32_t good, std::uint32_t limit);
    void setValueD(std::uint32_t good, std::uint16_t value);

    std::uint32_t limit(std::uint32_t good) const { return isGood(good) ? m_limits[good] : 0; }
    std::uint16_t valueD(std::uint32_t good) const { return isGood(good) ? m_valuesD[good] : 0; }
    std::uint32_t limitChangeBits() const { return m_limitChangeBits; }
    void clearLimitChangeBits() { m_limitChangeBits = 0; }
    void clearLimitChangeBits(std::uint32_t bits) { m_limitChangeBits &= ~bits; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.m_limits);
        v.since(version, 1, self.m_valuesD, std::array<std::uint16_t, kGoodCount>{});
    }

private:
    friend struct SyncBody<LimitedContainer>;

    std::array<std::uint32_t, kGoodCount> m_limits = {};
    std::array<std::uint16_t, kGoodCount> m_valuesD = {};
    std::uint32_t m_limitChangeBits = 0;
};

} // namespace Database
