/*
 * Puts itself in place as the rule values on construction and puts the earlier ones back on
 * destruction, so nested doubles must end in reverse order of creation.
 */
#pragma once
#include "database/RuleValues.h"

#include <array>
#include <cstdint>

namespace TestSupport {

// Rule figures given by a test, installed while the object lives.
class RuleValuesDouble final : public Database::RuleValues {
public:
    RuleValuesDouble() : m_previous(install(this)) {}
    ~RuleValuesDouble() override { install(m_previous); }
    RuleValuesDouble(const RuleValuesDouble&) = delete;
    RuleValuesDouble& operator=(const RuleValuesDouble&) = delete;

    // A good past the 20 entries gives 0 instead of a read beyond the array.
    std::int32_t standardPrice(std::uint32_t good) const override { return good < prices.size() ? prices[good] : 0; }
    std::uint8_t townCount() const override { return towns; }

    std::array<std::int32_t, 20> prices = {};
    std::uint8_t towns = 0;

private:
    const Database::RuleValues* m_previous;
};

} // namespace TestSupport
