/*
 * Keeps one shared pointer to the installed figures; while it is null, current() hands out a
 * constant all-zero object, so readers always get a usable reference.
 */
#include "shared/DbAccess/ShipRuleValues.h"

namespace Shared::DbAccess {

namespace {

class EmptyShipRules final : public ShipRuleValues {
public:
    std::uint16_t crewmenAtGun() const override { return 0; }
    float seaMapSpeedFactor() const override { return 0.0f; }
    std::uint32_t upgradeLevelCount() const override { return 0; }
    std::uint32_t pricePerCent(std::uint32_t) const override { return 0; }
};

const EmptyShipRules kEmpty;
const ShipRuleValues* g_installed = nullptr;

} // namespace

const ShipRuleValues& ShipRuleValues::current()
{
    return g_installed != nullptr ? *g_installed : kEmpty;
}

const ShipRuleValues* ShipRuleValues::install(const ShipRuleValues* values)
{
    const ShipRuleValues* previous = g_installed;
    // Only the pointer is stored; passing the returned one back here restores the earlier figures.
    g_installed = values;
    return previous;
}

} // namespace Shared::DbAccess
