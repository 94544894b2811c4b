#pragma once
// How many of an office's workers at a good can work: no more than its finished businesses of the
// good hold.
#include <cstdint>

namespace Database {
class Office;
}

namespace Shared {
struct TradeSystemData;
}

namespace Shared::DbAccess {

// The office's finished businesses of the good.
std::uint64_t activeBusinesses(const Database::Office& office, std::uint8_t good);
// min(workers, the finished businesses of the good x the rules' workers per business); a good
// outside the rules' goods has no businesses.
std::uint64_t buildingOutput(const TradeSystemData& trade, const Database::Office& office, std::uint8_t good,
                             std::uint64_t workers);

} // namespace Shared::DbAccess
