/*
 * Counts how often generated names are used, per region and kind. reset must size the counters
 * first, since a name beyond them is not counted and yields 0.
 */
#include "database/Traders/NameUsage.h"

namespace Database {

namespace {

// The name's byte, counting its use; 0 for a name the region does not have.
std::uint8_t useCounter(std::vector<std::uint8_t>& counters, std::uint32_t name)
{
    if (name >= counters.size()) {
        return 0;
    }
    // Stopping at 255 keeps a much used name from wrapping to 0 and looking unused.
    if (counters[name] != 255) {
        ++counters[name];
    }
    return static_cast<std::uint8_t>(name);
}

} // namespace

void NameUsage::reset(const std::array<Counts, kRegionCount>& counts, std::uint32_t extraCount)
{
    for (std::size_t r = 0; r < kRegionCount; ++r) {
        // assign replaces size and contents, so earlier counts are dropped.
        regions[r].firstNames.assign(counts[r].firstNames, 0);
        regions[r].familyNames.assign(counts[r].familyNames, 0);
        regions[r].convoyNames.assign(counts[r].convoyNames, 0);
    }
    extra.assign(extraCount, 0);
}

NameBytes NameUsage::use(std::uint32_t region, std::uint32_t firstName, std::uint32_t familyName)
{
    if (region >= kRegionCount) {
        return {};
    }
    Region& names = regions[region];
    NameBytes bytes;
    bytes.region = static_cast<std::uint8_t>(region);
    // Each name is checked separately: with 3 first and 4 family names, use(2, 1, 5) returns (2,
    // 1, 0) and counts only the first name.
    bytes.firstName = useCounter(names.firstNames, firstName);
    bytes.familyName = useCounter(names.familyNames, familyName);
    return bytes;
}

} // namespace Database
