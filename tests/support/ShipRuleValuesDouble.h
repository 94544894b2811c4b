/*
 * Installs itself as the current rule values when constructed and reinstalls the former ones when
 * destroyed. Nested doubles must therefore end in reverse order of their making.
 */
#pragma once
#include "shared/DbAccess/ShipRuleValues.h"

#include <cstdint>
#include <vector>

namespace TestSupport {

// Sea-map and upgrade figures given by a test, installed while the object lives.
class ShipRuleValuesDouble final : public Shared::DbAccess::ShipRuleValues {
public:
    ShipRuleValuesDouble() : m_previous(install(this)) {}
    ~ShipRuleValuesDouble() override { install(m_previous); }
    ShipRuleValuesDouble(const ShipRuleValuesDouble&) = delete;
    ShipRuleValuesDouble& operator=(const ShipRuleValuesDouble&) = delete;

    std::uint16_t crewmenAtGun() const override { return crewmen; }
    float seaMapSpeedFactor() const override { return speedFactor; }
    std::uint32_t upgradeLevelCount() const override { return static_cast<std::uint32_t>(percents.size()); }
    std::uint32_t pricePerCent(std::uint32_t level) const override
    {
        // Levels count from 0 and those past the list cost 0: with {10, 20}, level 1 gives 20 and
        // level 2 gives 0.
        return level < percents.size() ? percents[level] : 0;
    }

    std::uint16_t crewmen = 0;
    float speedFactor = 0.0f;
    std::vector<std::uint32_t> percents; // one per upgrade level

private:
    // Declared after the figures so that they are initialised before install() receives this
    // object.
    const Shared::DbAccess::ShipRuleValues* m_previous;
};

} // namespace TestSupport
