#pragma once
#include "core/RefPtr.h"
#include "database/Record.h"

#include <array>
#include <cstdint>

namespace Database {

class Office;

// An office's rolling account: seven categories over the last 30 periods, each with the sum of
// all 30 periods and the sum of the last 10. The rules book into the current period and into
// both sums; advancing a period takes the values that fall out of a sum off it.
class OfficeBalance : public Record<OfficeBalance> {
public:
    static constexpr const char* kTypeName = "OfficeBalance";
    static constexpr std::uint32_t kTypeVersion = 0;

    static constexpr std::uint32_t kCategoryCount = 7;
    static constexpr std::uint32_t kPeriodCount = 30;
    static constexpr std::uint32_t kRecentPeriods = 10;
    // Places of a category after its period values.
    static constexpr std::uint32_t kTotalSum = kPeriodCount;
    static constexpr std::uint32_t kRecentSum = kPeriodCount + 1;
    using Category = std::array<std::int32_t, kPeriodCount + 2>;

    OfficeBalance();
    ~OfficeBalance() override;

    // A balance with no office, to be initialised.
    static Core::RefPtr<OfficeBalance> create();

    // Belongs to the office from now on: every category, value and the period start at 0.
    void initialize(Office* office, std::uint32_t startValue);
    void setOffice(Office* office);
    // Moves on to the next period (29 is followed by 0), clearing its values from the 30-period
    // sums and the values of the period ten before it from the 10-period sums; change bit k for
    // each category k that changed.
    void advancePeriod();
    // Books the amount into the category's current period and both its sums, which wrap as the
    // periods' bookkeeping does; marks the category. A period outside the ring (a damaged save)
    // books into the sums only; an amount of 0 books nothing.
    void book(std::uint32_t category, std::int32_t amount);

    // Change bit of a category.
    static constexpr std::uint32_t categoryBit(std::uint32_t category) { return 1u << category; }
    // Change bits of the single values: the byte pair, value C (the advisor's flag word) and
    // value A (the building value).
    static constexpr std::uint32_t kBytePairChanged = 0x80;
    static constexpr std::uint32_t kValueCChanged = 0x100;
    static constexpr std::uint32_t kValueAChanged = 0x200;

    Office* office() const { return m_office.get(); }
    const Category& category(std::uint32_t k) const { return m_categories.at(k); }
    // Replaces the category's values; marks the category when one of its sums changes.
    void setCategory(std::uint32_t k, const Category& values);
    std::uint8_t period() const { return m_period; }
    void setPeriod(std::uint8_t period) { m_period = period; }
    std::uint32_t startValue() const { return m_startValue; }
    // The synchronised values; each setter marks its bit when the value changes.
    std::uint32_t valueA() const { return m_valueA; }
    void setValueA(std::uint32_t value);
    const std::array<std::uint8_t, 2>& bytePair() const { return m_bytePair; }
    void setBytePair(const std::array<std::uint8_t, 2>& bytes);
    std::uint32_t valueB() const { return m_valueB; }
    void setValueB(std::uint32_t value) { m_valueB = value; }
    std::uint8_t byteA() const { return m_byteA; }
    void setByteA(std::uint8_t value) { m_byteA = value; }
    std::uint32_t valueC() const { return m_valueC; }
    void setValueC(std::uint32_t value);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.m_office);
        for (auto& category : self.m_categories) {
            v.field(category);
        }
        v.field(self.m_startValue, self.m_valueA, self.m_bytePair, self.m_period, self.m_valueB, self.m_byteA,
                self.m_valueC);
    }

private:
    friend struct SyncBody<OfficeBalance>;

    Core::RefPtr<Office> m_office;
    std::array<Category, kCategoryCount> m_categories = {};
    std::uint32_t m_startValue = 0;
    std::uint32_t m_valueA = 0;
    std::array<std::uint8_t, 2> m_bytePair = {};
    std::uint8_t m_period = 0; // 0..29
    std::uint32_t m_valueB = 0;
    std::uint8_t m_byteA = 0;
    std::uint32_t m_valueC = 0;
};

} // namespace Database
