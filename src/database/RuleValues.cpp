/*
 * Keeps the process-wide pointer to the installed rule figures and falls back on a constant table
 * of zeros while it is null.
 */
#include "database/RuleValues.h"

#include <atomic>

namespace Database {

namespace {

class EmptyRuleTables final : public RuleValues {
public:
    std::int32_t standardPrice(std::uint32_t) const override { return 0; }
    std::uint8_t townCount() const override { return 0; }
};

const EmptyRuleTables g_empty;
std::atomic<const RuleValues*> g_installed{nullptr};

} // namespace

const RuleValues& RuleValues::current()
{
    // Acquire pairs with the release in install, so a reader sees the tables filled before
    // installation.
    const RuleValues* installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : g_empty;
}

const RuleValues* RuleValues::install(const RuleValues* values)
{
    return g_installed.exchange(values, std::memory_order_acq_rel);
}

} // namespace Database
