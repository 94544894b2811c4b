/*
 * Works out what a guild demands and tests a trader against it. The two terms functions fill a
 * GuildTerms from the rule tables, starting from values that hold when no table row applies. The
 * two check functions first turn away cases that no rank, standing or money could mend, then hand
 * the terms to one shared test that gathers every shortfall as a bit. Nothing here changes the
 * trader or the guild; taking the fee and recording the membership are left to the caller.
 */
#include "shared/DbAccess/GuildTerms.h"

#include "database/Towns/Town.h"
#include "database/Traders/Guild.h"
#include "database/Traders/GuildMember.h"
#include "database/Traders/ReputationEntry.h"
#include "database/Traders/Trader.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/Truncate.h"

namespace Shared::DbAccess {

namespace {

const std::vector<GuildRankEntry>& memberships(const DataMgr& rules)
{
    return rules.gameRules.guildMemberships;
}

const std::vector<GuildRankEntry>& privileges(const DataMgr& rules)
{
    return rules.gameRules.guildPrivileges;
}

std::uint32_t guildPosition(const Database::Trader& trader, const Database::Guild& guild)
{
    return static_cast<std::uint32_t>(Database::indexOf(trader.guilds, &guild));
}

// The bits of the terms the trader does not meet.
std::uint32_t unmet(const DataMgr& rules, const Database::Trader& trader, const Database::Town* town,
                    const GuildTerms& terms)
{
    // Every term is tested, so one answer can carry several reasons: a trader short of both rank
    // and money gets 0x2 | 0x8 = 0xA. Meeting a term exactly is enough.
    std::uint32_t result = kGuildAllowed;
    if (playerRank(rules, &trader) < terms.rank) {
        result |= kGuildRankTooLow;
    }
    if (terms.standing > townStanding(trader, town)) {
        result |= kGuildStandingTooLow;
    }
    if (trader.money() < terms.fee) {
        result |= kGuildMoneyTooLow;
    }
    return result;
}

} // namespace

float townStanding(const Database::Trader& trader, const Database::Town* town)
{
    // A missing town or entry counts as a neutral 0, which still passes the default requirement of
    // -1.
    const Database::ReputationEntry* entry = town != nullptr ? trader.findReputationEntry(town) : nullptr;
    return entry != nullptr ? entry->factor : 0.0f;
}

std::int32_t guildMembershipFee(const DataMgr& rules, const Database::Trader& trader, const Database::Town* town)
{
    const double lifeQuality = town != nullptr ? town->actAlq() : 0;
    // Life quality raises the fee and good standing lowers it. With life quality 20 and standing
    // 0.5 the factor is 0.1 + 0.9 - 0.25 = 0.75; at rank 4 with two guilds the fee is 8 * 0.75 +
    // 0.5 = 6.5, cut to 6.
    const auto factor = static_cast<float>(lifeQuality / 200.0 + 0.9 - 0.5 * townStanding(trader, town));
    const auto guilds = static_cast<std::int32_t>(trader.guilds.size());
    return truncateToInt(static_cast<float>(playerRank(rules, &trader) * guilds) * factor + 0.5f);
}

GuildTerms guildMembershipTerms(const DataMgr& rules, const Database::Guild& guild, const Database::Trader& trader)
{
    // The trader's own rank as the requirement means that the rank test cannot fail unless a row
    // replaces it.
    GuildTerms terms{guildMembershipFee(rules, trader, guild.town()), playerRank(rules, &trader), -1.0f};
    const auto guilds = static_cast<std::int32_t>(trader.guilds.size());
    // There is no break, so the last row whose first value does not exceed the guild count wins.
    // The table must therefore be in ascending order of that value.
    for (const GuildRankEntry& entry : memberships(rules)) {
        if (entry.first <= guilds) {
            terms.rank = entry.second;
            terms.standing = entry.third;
        }
    }
    return terms;
}

GuildTerms guildPrivilegeTerms(const DataMgr& rules, const Database::Trader& trader, const Database::Guild& guild,
                               std::uint32_t privilege)
{
    const std::int32_t rank = playerRank(rules, &trader);
    // The fee equals the trader's rank, except for privilege 0, which is free.
    GuildTerms terms{privilege > 0 ? rank : 0, rank, -1.0f};
    for (const GuildRankEntry& entry : privileges(rules)) {
        if (entry.first == static_cast<std::int32_t>(privilege)) {
            terms.standing = entry.third;
            terms.rank = entry.second;
            break;
        }
    }
    // In a further guild the production privileges ask a little more than its membership did.
    const auto& table = memberships(rules);
    const std::uint32_t position = guildPosition(trader, guild);
    const bool production = privilege == Database::Guild::kPrivilegeBaseProduction ||
                            privilege == Database::Guild::kPrivilegeRegionalProduction;
    // The first guild in the trader's list (position 0) is exempt, and the bounds keep out a
    // position beyond the list. An empty table must be excluded because back() needs a row.
    if (production && position >= 1 && position < trader.guilds.size() && !table.empty()) {
        const GuildRankEntry& entry = position < table.size() ? table[position] : table.back();
        const float raised = entry.third + (privilege == Database::Guild::kPrivilegeBaseProduction ? 0.1f : 0.2f);
        // The raise can only tighten the terms. If the membership row asks 0.3, base production
        // needs at least 0.4; a privilege row that already asks 0.5 stays at 0.5.
        if (raised > terms.standing) {
            terms.standing = raised;
        }
    }
    return terms;
}

std::uint32_t canJoinGuild(const DataMgr& rules, const Database::Trader* trader, const Database::Guild* guild)
{
    if (trader == nullptr || guild == nullptr) {
        return kGuildNotPossible;
    }
    if (guild->findMember(trader) != nullptr) {
        return kGuildAlreadyMember;
    }
    return unmet(rules, *trader, guild->town(), guildMembershipTerms(rules, *guild, *trader));
}

std::uint32_t canUseGuildPrivilege(const DataMgr& rules, const Database::Trader* trader, const Database::Guild* guild,
                                   std::uint32_t privilege)
{
    if (trader == nullptr || guild == nullptr) {
        return kGuildNotPossible;
    }
    const Database::GuildMember* member = guild->findMember(trader);
    // The limit of 32 keeps the shift defined. A privilege already held cannot be taken again:
    // with privileges 5 (binary 101), number 2 gives 5 >> 2 & 1 = 1 and is refused.
    if (member == nullptr || (privilege < 32 && (member->privileges >> privilege & 1) != 0)) {
        return kGuildNotPossible;
    }
    // An expedition can only be had from the guild in the trader's home town.
    if (privilege == Database::Guild::kPrivilegeExpedition && guild->town() != trader->homeTown.get()) {
        return kGuildNotPossible;
    }
    return unmet(rules, *trader, guild->town(), guildPrivilegeTerms(rules, *trader, *guild, privilege));
}

} // namespace Shared::DbAccess
