#pragma once
// What a guild asks of a trader who joins it or takes up one of its privileges: a fee, a rank
// and a standing in the guild's town. The checks answer 0 when the trader may, otherwise bits
// that say why.
#include <cstdint>

namespace Database {
class Guild;
class Town;
class Trader;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Shared::DbAccess {

// Bits of the guild checks' answers.
enum GuildRefusal : std::uint32_t {
    kGuildAllowed = 0,
    kGuildRankTooLow = 0x2,
    kGuildStandingTooLow = 0x4,
    kGuildMoneyTooLow = 0x8,
    kGuildAlreadyMember = 0x10,
    kGuildNotPossible = 0x40,
};

struct GuildTerms {
    std::int32_t fee = 0;
    std::int32_t rank = 0;   // the rank required
    float standing = -1.0f;  // the standing required in the guild's town

    bool operator==(const GuildTerms&) const = default;
};

// The trader's reputation standing in the town; 0 without an entry or a town.
float townStanding(const Database::Trader& trader, const Database::Town* town);

// Rank times the guilds he already belongs to times a factor of the town's life quality and his
// standing there, rounded: his first guild costs nothing.
std::int32_t guildMembershipFee(const DataMgr& rules, const Database::Trader& trader, const Database::Town* town);
GuildTerms guildMembershipTerms(const DataMgr& rules, const Database::Guild& guild, const Database::Trader& trader);
// Privilege 0 office, 1 base production, 2 regional production, 3 expedition.
GuildTerms guildPrivilegeTerms(const DataMgr& rules, const Database::Trader& trader, const Database::Guild& guild,
                               std::uint32_t privilege);

std::uint32_t canJoinGuild(const DataMgr& rules, const Database::Trader* trader, const Database::Guild* guild);
std::uint32_t canUseGuildPrivilege(const DataMgr& rules, const Database::Trader* trader, const Database::Guild* guild,
                                   std::uint32_t privilege);

} // namespace Shared::DbAccess
