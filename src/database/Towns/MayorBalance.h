#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"

#include <array>
#include <cstdint>

namespace Database {

class Town;

// A town's rolling account: five categories over the last 10 periods, each with their sum, and
// the balance over all categories. The rules book and advance it.
class MayorBalance : public Record<MayorBalance> {
public:
    static constexpr const char* kTypeName = "MayorBalance";
    static constexpr std::uint32_t kTypeVersion = 0;

    static constexpr std::uint32_t kCategoryCount = 5;
    static constexpr std::uint32_t kPeriodCount = 10;
    static constexpr std::uint32_t kSum = kPeriodCount; // the place of a category's sum
    using Category = std::array<std::int32_t, kPeriodCount + 1>;

    // Change bits: 1 << k for category k, the total and the rate.
    static constexpr std::uint32_t kTotalChanged = 0x20;
    static constexpr std::uint32_t kRateChanged = 0x40;
    static constexpr std::uint32_t categoryBit(std::uint32_t category) { return 1u << category; }

    MayorBalance();
    ~MayorBalance() override;

    // Belongs to the town from now on, at the rate in percent; the period starts at 0.
    void initialize(Town* town, std::uint8_t rate);
    void setTown(Town* town);

    Town* town() const { return m_town.get(); }
    const Category& category(std::uint32_t k) const { return m_categories.at(k); }
    // Replaces the category's values; marks the category when its sum changes.
    void setCategory(std::uint32_t k, const Category& values);
    std::int32_t total() const { return m_total; }
    // Marks the total's bit when the total changes.
    void setTotal(std::int32_t total)
    {
        if (total != m_total) {
            m_total = total;
            markChanged(kTotalChanged);
        }
    }
    std::uint8_t rate() const { return m_rate; }
    // Marks the rate's bit when the rate changes.
    void setRate(std::uint8_t rate)
    {
        if (rate != m_rate) {
            m_rate = rate;
            markChanged(kRateChanged);
        }
    }
    std::uint8_t period() const { return m_period; }
    void setPeriod(std::uint8_t period) { m_period = period; }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_town);
        for (auto& category : self.m_categories) {
            v.field(category);
        }
        v.field(self.m_total, self.m_rate, self.m_period);
    }

private:
    friend struct SyncBody<MayorBalance>;

    Core::RefPtr<Town> m_town;
    std::array<Category, kCategoryCount> m_categories = {};
    std::int32_t m_total = 0;
    std::uint8_t m_rate = 0; // percent
    std::uint8_t m_period = 0; // 0..9
};

} // namespace Database
