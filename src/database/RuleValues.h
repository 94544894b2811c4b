#pragma once
#include <cstdint>

namespace Database {

// The figures of the rule tables that records use: the rule-table manager implements this and
// installs itself once its tables are built or loaded, before any save game is read. Until then
// the figures are those of empty tables: every standard price 0, no towns.
class RuleValues {
public:
    virtual ~RuleValues() = default;

    // The standard price of a good (0..19); 0 for a good the rule data gives none, and for any
    // other number.
    virtual std::int32_t standardPrice(std::uint32_t good) const = 0;
    // The number of towns of the rule data.
    virtual std::uint8_t townCount() const = 0;

    // The installed figures, or those of empty tables.
    static const RuleValues& current();
    // Installs figures that outlive their installation (null: empty tables again) and returns
    // the ones installed before.
    static const RuleValues* install(const RuleValues* values);

protected:
    RuleValues() = default;
    RuleValues(const RuleValues&) = default;
    RuleValues& operator=(const RuleValues&) = default;
};

} // namespace Database
