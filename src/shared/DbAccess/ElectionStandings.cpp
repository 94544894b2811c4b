/*
 * Computes the standings of the parties and traders in a town's election and picks the leader. A
 * party's standing is a sine curve over the days plus the town's offset, a trader's is his
 * reputation after the candidate conditions. strongestFactor compares both on the same scale.
 */
#include "shared/DbAccess/ElectionStandings.h"

#include "database/World/GameDate.h"
#include "shared/Data/Files/DataMgr.h"

#include <cmath>

namespace Shared::DbAccess {

using Database::GameDate;

namespace {

constexpr float kRadiansPerDay = 0.0086071035f; // one cycle in 730 days at phase 1
constexpr std::uint32_t kParties = 4;

} // namespace

float periodicFactor(const DataMgr& rules, const ElectionTown* town, std::uint32_t party)
{
    if (town == nullptr) {
        return -1.0f;
    }
    const std::uint32_t k = party % kParties;
    float standing = town->partyOffsets[k];
    const GameRulesData& game = rules.gameRules;
    // The whole-number division makes the standing change once a day: at 256 steps a day, time 700
    // is still day 2.
    const auto days = static_cast<float>(town->worldTime / GameDate::kStepsPerDay);
    float angle = days * kRadiansPerDay;
    // The phase multiplies the angle, so it sets the speed of the cycle: 2 shortens it to 365
    // days.
    angle = angle * game.reputationPhase[k];
    float curve = std::sin(angle);
    curve = curve * game.reputationAmplitude[k];
    curve = curve + game.reputationOffset[k];
    standing = curve + standing;
    return standing;
}

float reputation(const ElectionTown* town, const ElectionTrader* trader, bool candidate)
{
    if (town == nullptr || trader == nullptr) {
        return 0.0f;
    }
    if (trader->kind == ElectionTrader::kComputerMerchant) {
        if (candidate && !trader->homeTown) {
            return 0.0f;
        }
    } else if (trader->kind == ElectionTrader::kHumanPlayer) {
        // Rank and town matter only when he is judged as a candidate; otherwise his reputation
        // counts anywhere.
        if (candidate && (trader->rank < kMinimumPlayerCandidateRank || !(trader->homeTown || trader->listedTown))) {
            return 0.0f;
        }
    } else {
        return 0.0f;
    }
    return trader->standing.value_or(0.0f);
}

CandidacyState councilCandidacyState(const ElectionTrader& trader)
{
    if (trader.rank < kMinimumCandidateRank) {
        return CandidacyState::RankTooLow;
    }
    if (!trader.hasOffice) {
        return CandidacyState::NoOffice;
    }
    if (!trader.standing || *trader.standing < kMinimumCandidateStanding) {
        return CandidacyState::StandingTooLow;
    }
    return CandidacyState::MayStand;
}

Leader strongestFactor(const DataMgr& rules, const ElectionTown& town)
{
    Leader leader;
    // Starting at 0 means nobody leads with a standing of 0 or less; if all are that low, party 0
    // is returned by default.
    float best = 0.0f;
    for (std::uint32_t k = 0; k < kParties; ++k) {
        const float standing = periodicFactor(rules, &town, k);
        if (standing > best) {
            leader.winner = static_cast<std::uint8_t>(k);
            best = standing;
        }
    }
    // A trader level with the best party does not displace it. With a best party at 0.4 and two
    // owners at 0.6, the one with the later office leads.
    for (auto owner = town.officeOwners.rbegin(); owner != town.officeOwners.rend(); ++owner) {
        const float standing = reputation(&town, *owner, true);
        if (standing > best) {
            leader.winner = kTraderLeads;
            leader.trader = *owner;
            best = standing;
        }
    }
    return leader;
}

} // namespace Shared::DbAccess
