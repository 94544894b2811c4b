#pragma once
#include <cstdint>

namespace Shared::DbAccess {

// The figures of the sea-map data and the ship upgrade table that the ship routines and the ship
// actions read: the rule-table manager (DataMgr) implements this and is installed once its tables
// are loaded. Until then the figures are those of empty tables: no gun crews, no upgrade
// levels.
class ShipRuleValues {
public:
    virtual ~ShipRuleValues() = default;

    // Sailors that serve one gun.
    virtual std::uint16_t crewmenAtGun() const = 0;
    // The sea-map data's speed factor: map cells a convoy of speed 1 covers in one step.
    virtual float seaMapSpeedFactor() const = 0;
    // The number of levels of the ship upgrade table.
    virtual std::uint32_t upgradeLevelCount() const = 0;
    // The price of an upgrade to the level in percent of the ship's building cost; 0 beyond the
    // table.
    virtual std::uint32_t pricePerCent(std::uint32_t level) const = 0;

    // The installed figures, or those of empty tables.
    static const ShipRuleValues& current();
    // Installs figures that outlive their installation (null: empty tables again) and returns the
    // ones installed before.
    static const ShipRuleValues* install(const ShipRuleValues* values);

protected:
    ShipRuleValues() = default;
    ShipRuleValues(const ShipRuleValues&) = default;
    ShipRuleValues& operator=(const ShipRuleValues&) = default;
};

} // namespace Shared::DbAccess
