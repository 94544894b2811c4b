#pragma once
// The standings of a town's mayoral election: four opposing parties whose standing follows a
// two-year cycle, and the traders with an office in the town, whose standing is their reputation
// there. Server, client and the web front-end compute them alike on their own copy of the world;
// the routines only read what they are given and keep no state.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Shared {
class DataMgr;
}

namespace Shared::DbAccess {

// A trader as the election sees him in one town.
struct ElectionTrader {
    static constexpr std::uint32_t kComputerMerchant = 1;
    static constexpr std::uint32_t kHumanPlayer = 5;

    std::uint32_t kind = 0;
    std::uint8_t rank = 0;
    bool homeTown = false;          // the town is his home town
    bool listedTown = false;        // the town is in his player data's town list
    bool hasOffice = false;         // one of his offices stands in the town
    std::optional<float> standing;  // his reputation entry's standing there; none without an entry
};

// A town as the election sees it: the world time, its own party offsets and the owners of its
// offices in office order.
struct ElectionTown {
    std::uint32_t worldTime = 0; // steps, 256 a day
    std::array<float, 4> partyOffsets = {};
    std::vector<const ElectionTrader*> officeOwners;
};

enum class CandidacyState : std::uint8_t {
    MayStand = 0,
    RankTooLow = 1,
    StandingTooLow = 2,
    NoOffice = 3,
};

// Stands for a trader in strongestFactor's winner.
constexpr std::uint8_t kTraderLeads = 255;
constexpr std::uint8_t kMinimumCandidateRank = 6;
constexpr std::uint8_t kMinimumPlayerCandidateRank = 7;
constexpr float kMinimumCandidateStanding = 0.7f;

// Party k's standing (k taken modulo 4): the rule tables' yearly curve plus the town's offset;
// -1 without a town.
float periodicFactor(const DataMgr& rules, const ElectionTown* town, std::uint32_t party);
// The trader's standing in the town, 0 when it does not count. As a candidate a town's own
// merchant counts only at home, and a player from rank 7 on only at home or in a listed town.
float reputation(const ElectionTown* town, const ElectionTrader* trader, bool candidate);
CandidacyState councilCandidacyState(const ElectionTrader& trader);

struct Leader {
    std::uint8_t winner = 0;                // the leading party, or kTraderLeads
    const ElectionTrader* trader = nullptr; // the leading trader when a trader leads
};
// The leading side: the parties first, then the office owners from the last office to the first;
// only a strictly larger standing takes the lead.
Leader strongestFactor(const DataMgr& rules, const ElectionTown& town);

} // namespace Shared::DbAccess
