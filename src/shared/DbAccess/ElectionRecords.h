#pragma once
// The election standings over the game's records: the views of ElectionStandings.h filled from a
// town and its traders. The world time is the town's world's, the party offsets the first four of
// the town's reals, a trader's rank the byte after his money, his town list his player data's
// candidacies and his standing the factor of his reputation entry for the town.
#include "shared/DbAccess/ElectionStandings.h"

#include <cstdint>
#include <vector>

namespace Database {
class Town;
class Trader;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Shared::DbAccess {

// The views of one town and the owners of its offices, built once and read as often as needed.
class ElectionRecords {
public:
    explicit ElectionRecords(const Database::Town& town);

    ElectionRecords(const ElectionRecords&) = delete;
    ElectionRecords& operator=(const ElectionRecords&) = delete;

    const ElectionTown& town() const { return m_town; }
    // The trader behind a view of this town's office owners; null for any other view.
    const Database::Trader* traderOf(const ElectionTrader* view) const;

    static ElectionTown townView(const Database::Town& town);
    static ElectionTrader traderView(const Database::Town& town, const Database::Trader& trader);

private:
    ElectionTown m_town;
    std::vector<const Database::Trader*> m_owners;
    std::vector<ElectionTrader> m_ownerViews; // parallel to m_owners
};

// -1 without a town.
float periodicFactor(const DataMgr& rules, const Database::Town* town, std::uint32_t party);
// 0 without town or trader.
float reputation(const Database::Town* town, const Database::Trader* trader, bool candidate);
CandidacyState councilCandidacyState(const Database::Town& town, const Database::Trader& trader);
// The leading trader, or null when a party leads; winner is the party or kTraderLeads.
const Database::Trader* strongestFactor(const DataMgr& rules, const Database::Town& town, std::uint8_t& winner);

} // namespace Shared::DbAccess
