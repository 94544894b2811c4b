// A player's rank from his wealth, the lookups by number, and what a guild asks of a trader:
// the membership fee, the terms of joining and of each privilege, and the bits of the checks.
#include "TownRulesFixture.h"

#include "database/Traders/GuildMember.h"
#include "database/Traders/ReputationEntry.h"
#include "shared/DbAccess/GuildTerms.h"
#include "shared/DbAccess/PlayerRank.h"

namespace {

namespace DbAccess = Shared::DbAccess;
using Database::Trader;

// Checks ranks, lookups and guild rules against small tables whose numbers can be followed by
// hand. SetUp replaces the rank, membership and privilege rows once the base fixture is ready; the
// tests then build traders, towns and guilds and ask for terms or for check bits. Wealth gives the
// rank, the number of guilds a player has picks the membership row, and the resulting fee, rank
// and standing are what a check holds against him. Wealth and ready money are set separately.
class GuildTermsTest : public SharedTest::TownRulesFixture {
protected:
    void SetUp() override
    {
        TownRulesFixture::SetUp();
        tables().gameRules.standardPayments = {{1000, 2}, {5000, 3}, {20000, 4}};
        tables().gameRules.guildMemberships = {{0, 2, 0.1f}, {1, 3, 0.3f}, {2, 5, 0.5f}};
        tables().gameRules.guildPrivileges = {{0, 1, 0.0f}, {1, 3, 0.2f}, {2, 4, 0.25f}, {3, 6, 0.6f}};
    }

    static void setStanding(Trader& trader, Database::Town& place, float standing)
    {
        trader.setReputationFactor(&place, standing);
    }
};

TEST_F(GuildTermsTest, WealthAtAnEntryGetsItsRank)
{
    // An entry counts from its exact wealth: 999 is still rank 1 and 1000 is rank 2. The last case
    // has its top bit set; compared as a signed number it would be negative and fall back to rank
    // 1.
    const struct {
        std::uint64_t wealth;
        std::int32_t rank;
    } cases[] = {{0, 1}, {999, 1}, {1000, 2}, {4999, 2}, {5000, 3}, {20000, 4}, {0xFFFFFFFF00000000ull, 4}};
    for (const auto& c : cases) {
        const auto player = makeTrader(Trader::kHumanPlayer, c.wealth);
        EXPECT_EQ(DbAccess::playerRank(tables(), player.get()), c.rank) << c.wealth;
    }
    EXPECT_EQ(DbAccess::playerRank(tables(), makeTrader(Trader::kComputerMerchant).get()), 1);
    EXPECT_EQ(DbAccess::playerRank(tables(), nullptr), 1);

    // Values are compared as unsigned numbers: a negative one is never reached.
    tables().gameRules.standardPayments = {{1000, 2}, {-1, 9}};
    // The -1 has to widen to 64 bits. As the 32-bit number 4294967295 it would lie below this
    // wealth of 2^62 and give rank 9.
    EXPECT_EQ(DbAccess::playerRank(tables(), makeTrader(Trader::kHumanPlayer, 1ull << 62).get()), 2);
}

TEST_F(GuildTermsTest, LookupsByNumber)
{
    const auto second = makeTown(7, 0);
    const DbAccess::TownAtIndex found = DbAccess::findTownByIndex(*world, 7);
    EXPECT_EQ(found.town, second.get());
    EXPECT_EQ(found.position, 1u);
    // An unknown number gives a position equal to the town count, here 2, so the pointer must be
    // tested before the position serves as an index.
    const DbAccess::TownAtIndex none = DbAccess::findTownByIndex(*world, 9);
    EXPECT_EQ(none.town, nullptr);
    EXPECT_EQ(none.position, 2u);

    const auto player = makeTrader(Trader::kHumanPlayer);
    const auto merchant = makeTrader(Trader::kComputerMerchant);
    makeOffice(*player, *town);
    makeOffice(*merchant, *town);
    // The player's office was made first, yet the merchant is returned: the kind of trader
    // decides, not the order of the offices.
    EXPECT_EQ(DbAccess::townPrimaryTrader(town.get()), merchant.get());
    EXPECT_EQ(DbAccess::townPrimaryTrader(second.get()), nullptr);

    EXPECT_EQ(DbAccess::regionSharePrice(*merchant, 2), 0);
    player->playerData->setRegionShare(2, 10);
    EXPECT_EQ(DbAccess::regionSharePrice(*player, 2), 39000000);
    player->playerData->setRegionShare(2, 100);
    EXPECT_EQ(DbAccess::regionSharePrice(*player, 2), 0);
}

TEST_F(GuildTermsTest, TheFirstGuildIsFreeAndEachFurtherOneCostsMore)
{
    town->setPercentValue(60);
    const auto player = makeTrader(Trader::kHumanPlayer, 5000);
    setStanding(*player, *town, 0.2f);
    EXPECT_EQ(DbAccess::guildMembershipFee(tables(), *player, town.get()), 0);

    const auto other = makeTown(3, 0);
    player->guilds.push_back(&makeGuild(*other));
    // 3 x 1 x (0.3 + 0.9 - 0.1) + 0.5
    EXPECT_EQ(DbAccess::guildMembershipFee(tables(), *player, town.get()), 3);
    player->guilds.push_back(&makeGuild(*makeTown(4, 0)));
    // Two guilds double the product: 3 x 2 x 1.1 + 0.5 = 7.1, cut to 7. The 0.3 in the sum fits
    // the town's 60 at 0.005 a point, and the 0.1 is half the standing of 0.2.
    EXPECT_EQ(DbAccess::guildMembershipFee(tables(), *player, town.get()), 7);
    // Without an entry the standing is 0.
    EXPECT_EQ(DbAccess::guildMembershipFee(tables(), *player, other.get()), 7);
}

TEST_F(GuildTermsTest, JoiningChecksRankStandingAndMoney)
{
    Database::Guild& guild = makeGuild(*town);
    const auto player = makeTrader(Trader::kHumanPlayer, 1000);
    EXPECT_EQ(DbAccess::guildMembershipTerms(tables(), guild, *player), (DbAccess::GuildTerms{0, 2, 0.1f}));
    // Rank 2 is reached and the first guild is free, so standing is the one bit left. Below, a
    // standing of exactly 0.1 is enough.
    EXPECT_EQ(DbAccess::canJoinGuild(tables(), player.get(), &guild), DbAccess::kGuildStandingTooLow);
    setStanding(*player, *town, 0.1f);
    EXPECT_EQ(DbAccess::canJoinGuild(tables(), player.get(), &guild), DbAccess::kGuildAllowed);

    player->guilds.push_back(&makeGuild(*makeTown(5, 0)));
    town->setPercentValue(20);
    giveMoney(*player, 1);
    // Fee 2 x 1 x (0.1 + 0.9 - 0.05) + 0.5 = 2, rank 3, standing 0.3.
    EXPECT_EQ(DbAccess::guildMembershipTerms(tables(), guild, *player), (DbAccess::GuildTerms{2, 3, 0.3f}));
    EXPECT_EQ(DbAccess::canJoinGuild(tables(), player.get(), &guild),
              DbAccess::kGuildRankTooLow | DbAccess::kGuildStandingTooLow | DbAccess::kGuildMoneyTooLow);

    guild.getOrAddMember(player.get());
    // Membership replaces the other answers: rank, standing and money are still too low, but their
    // bits no longer appear.
    EXPECT_EQ(DbAccess::canJoinGuild(tables(), player.get(), &guild), DbAccess::kGuildAlreadyMember);
    EXPECT_EQ(DbAccess::canJoinGuild(tables(), nullptr, &guild), DbAccess::kGuildNotPossible);
    EXPECT_EQ(DbAccess::canJoinGuild(tables(), player.get(), nullptr), DbAccess::kGuildNotPossible);
}

TEST_F(GuildTermsTest, PrivilegeTermsAndChecks)
{
    Database::Guild& home = makeGuild(*town);
    const auto away = makeTown(6, 0);
    Database::Guild& abroad = makeGuild(*away);
    const auto player = makeTrader(Trader::kHumanPlayer, 5000);
    player->homeTown = town;
    player->guilds.push_back(&home);
    player->guilds.push_back(&abroad);
    home.getOrAddMember(player.get());
    abroad.getOrAddMember(player.get());

    EXPECT_EQ(DbAccess::guildPrivilegeTerms(tables(), *player, home, 0), (DbAccess::GuildTerms{0, 1, 0.0f}));
    EXPECT_EQ(DbAccess::guildPrivilegeTerms(tables(), *player, home, 1), (DbAccess::GuildTerms{3, 3, 0.2f}));
    // In the second guild the membership's 0.3 and 0.1 more (0.2 more for regional goods).
    EXPECT_EQ(DbAccess::guildPrivilegeTerms(tables(), *player, abroad, 1), (DbAccess::GuildTerms{3, 3, 0.3f + 0.1f}));
    // The row's own 0.25 is not used in the second guild. The expected value is written as a float
    // sum, since a decimal literal may round to a neighbouring number.
    EXPECT_EQ(DbAccess::guildPrivilegeTerms(tables(), *player, abroad, 2), (DbAccess::GuildTerms{3, 4, 0.3f + 0.2f}));
    EXPECT_EQ(DbAccess::guildPrivilegeTerms(tables(), *player, abroad, 3), (DbAccess::GuildTerms{3, 6, 0.6f}));

    // Refused outright although the player is a member here. The same privilege in his home town's
    // guild gives the ordinary rank and money bits instead.
    EXPECT_EQ(DbAccess::canUseGuildPrivilege(tables(), player.get(), &abroad, 3), DbAccess::kGuildNotPossible);
    giveMoney(*player, 2);
    setStanding(*player, *town, 0.6f);
    EXPECT_EQ(DbAccess::canUseGuildPrivilege(tables(), player.get(), &home, 3),
              DbAccess::kGuildRankTooLow | DbAccess::kGuildMoneyTooLow);
    EXPECT_EQ(DbAccess::canUseGuildPrivilege(tables(), player.get(), &home, 1), DbAccess::kGuildMoneyTooLow);
    giveMoney(*player, 3);
    EXPECT_EQ(DbAccess::canUseGuildPrivilege(tables(), player.get(), &home, 1), DbAccess::kGuildAllowed);
    home.setMemberPrivilege(player.get(), 1);
    // A privilege already held cannot be taken again, even though money, rank and standing were
    // just found sufficient.
    EXPECT_EQ(DbAccess::canUseGuildPrivilege(tables(), player.get(), &home, 1), DbAccess::kGuildNotPossible);

    const auto stranger = makeTrader(Trader::kHumanPlayer, 5000);
    // Privilege 0 asks no fee and no standing, so the refusal comes from the stranger not being a
    // member.
    EXPECT_EQ(DbAccess::canUseGuildPrivilege(tables(), stranger.get(), &home, 0), DbAccess::kGuildNotPossible);
}

} // namespace
