#include "server/Politics/SovereignRules.h"

#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Missions/MissionManager.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleCreate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::Sovereign;
using Database::Town;
using Database::Trader;

// A player holding more than this share (percent) of a region keeps its sovereign at full hold.
constexpr std::uint8_t kFullHoldShare = 95;
// The mood from which a town wears its sovereign's hold away.
constexpr std::uint8_t kWearingMood = 60;
constexpr float kMoodScale = 75.0f;
// The square root of 5000 citizens, and the days over which such a town wears the hold away.
constexpr float kCitizenScale = 70.71068f;
constexpr float kWearDays = 900.0f;
// Weights of a content town: ruled by a player, with an office of a high-ranking player at home
// there or elsewhere, and any other.
constexpr float kPlayerMayorWeight = 3.0f;
constexpr float kHomePlayerWeight = 2.5f;
constexpr float kVisitingPlayerWeight = 2.0f;
constexpr float kPlainWeight = 1.0f;
constexpr std::uint8_t kWeightyRank = 6;
// A town's entry value is half the square root of its citizens.
constexpr float kEntryValueScale = 0.5f;
// Below this hold the sovereign besieges one of his towns.
constexpr float kSiegeRatio = 0.2f;
// A town joins the candidates from this satisfaction level, once more at each of the next two.
constexpr std::uint32_t kFirstSiegeLevel = 4;
constexpr std::uint32_t kLastSiegeLevel = 6;
// A town whose entry target exceeds this share of its value is ready for a siege.
constexpr float kSiegeReadiness = 0.8f;
// The siege's ring of the wall: 2 + draw mod 3.
constexpr std::uint32_t kFirstSiegeRing = 2;
constexpr std::uint32_t kSiegeRings = 3;
// Every seventh day the region's leading player is offered the sovereign's missions.
constexpr std::uint8_t kMissionDays = 7;
constexpr std::uint32_t kSovereignMissions = 3;

bool isHuman(const Trader* trader) { return trader != nullptr && trader->kind == Trader::kHumanPlayer; }

// The last player of the world's traders.
Trader* lastPlayer(const Database::World& world)
{
    const auto& traders = world.traders();
    for (auto it = traders.rbegin(); it != traders.rend(); ++it) {
        if (isHuman(it->get())) {
            return it->get();
        }
    }
    return nullptr;
}

std::uint8_t regionShare(const Trader& player, std::uint8_t region)
{
    return player.playerData ? player.playerData->regionShare(region) : 0;
}

// How strongly a content town wears its sovereign's hold away; 0 for a town below kWearingMood.
float wearWeight(const Town& town)
{
    if (town.actAlq() < kWearingMood) {
        return 0.0f;
    }
    if (isHuman(town.getResidentTrader())) {
        return kPlayerMayorWeight;
    }
    float weight = kPlainWeight;
    for (const auto& office : town.offices) {
        const Trader* owner = office ? office->owner.get() : nullptr;
        if (!isHuman(owner) || owner->rank() < kWeightyRank) {
            continue;
        }
        weight = std::max(weight, owner->homeTown.get() == &town ? kHomePlayerWeight : kVisitingPlayerWeight);
    }
    return weight;
}

std::uint32_t citizensOf(const Town& town)
{
    const Database::TradeContainer* market = town.market();
    return market != nullptr ? market->countValue() : 0;
}

struct Leader {
    Trader* trader = nullptr;
    Town* town = nullptr;
};

// Wears the sovereign's hold away by the content towns of his region and updates their entries;
// finds the region's leading player on the way. Answers the new ratio, not yet stored.
float wearHold(Sovereign& sovereign, const Database::World& world, Leader& leader)
{
    float ratio = sovereign.ratio();
    std::uint32_t best = 0;
    const auto& towns = world.towns();
    for (auto it = towns.rbegin(); it != towns.rend(); ++it) {
        Town* town = it->get();
        if (town == nullptr || town->region != sovereign.region()) {
            continue;
        }
        // The last player's office of the last town of the highest satisfaction level leads.
        if (town->wealth() >= best) {
            for (const auto& office : town->offices) {
                if (office && isHuman(office->owner.get())) {
                    best = town->wealth();
                    leader = {office->owner.get(), town};
                }
            }
        }
        const std::uint8_t entry = sovereign.findEntry(town->index);
        if (entry == Sovereign::kNoEntry) {
            continue;
        }
        const float mood = static_cast<float>(town->actAlq());
        const float c = std::sqrt(static_cast<float>(citizensOf(*town)));
        ratio = ratio - mood / kMoodScale * wearWeight(*town) * (c / kCitizenScale) / kWearDays;
        // The entry moves by the hold of the day before.
        sovereign.setEntryValue(entry, town->index, c * kEntryValueScale);
    }
    return ratio;
}

// A weak sovereign besieges one of the towns of his region that is content and ready for it,
// unless a siege already runs there.
void besiegeTown(ServerData& server, const Sovereign& sovereign, const Database::World& world)
{
    std::vector<Town*> candidates;
    const auto& towns = world.towns();
    for (auto it = towns.rbegin(); it != towns.rend(); ++it) {
        Town* town = it->get();
        if (town == nullptr || town->region != sovereign.region()) {
            continue;
        }
        if (town->townBattle) {
            return;
        }
        const std::uint8_t entry = sovereign.findEntry(town->index);
        if (town->wealth() < kFirstSiegeLevel || entry == Sovereign::kNoEntry ||
            !(sovereign.getEntryTarget(entry) > kSiegeReadiness * sovereign.getEntryValue(entry))) {
            continue;
        }
        // Once at level 4, twice at 5, three times at 6.
        const std::uint32_t level = std::min(town->wealth(), kLastSiegeLevel);
        candidates.insert(candidates.end(), level - kFirstSiegeLevel + 1, town);
    }
    if (candidates.empty()) {
        return;
    }
    const std::uint32_t draw = server.random().nextUInt32();
    auto* siege = new ServerActionDbUpdate<Shared::DbActionTownBattleCreate>(server);
    siege->set(candidates[draw % candidates.size()], kFirstSiegeRing + draw % kSiegeRings, true, server.rules());
    queueAction(server, siege);
}

} // namespace

void updateSovereigns(ServerData& server, Database::World& world)
{
    Trader* player = lastPlayer(world);
    const auto& sovereigns = world.sovereigns();
    for (auto it = sovereigns.rbegin(); it != sovereigns.rend(); ++it) {
        Sovereign* sovereign = it->get();
        if (sovereign == nullptr) {
            continue;
        }
        Leader leader;
        if (player != nullptr && regionShare(*player, sovereign->region()) > kFullHoldShare) {
            sovereign->setRatioKeepPrevious(1.0f);
            leader = {player, player->homeTown.get()};
        } else {
            sovereign->setRatioKeepPrevious(wearHold(*sovereign, world, leader));
            if (sovereign->ratio() < kSiegeRatio && sovereign->townBattle() == nullptr) {
                besiegeTown(server, *sovereign, world);
            }
        }
        if (leader.trader == nullptr || leader.town == nullptr) {
            continue;
        }
        const auto days = static_cast<std::uint8_t>(sovereign->kind() + 1);
        sovereign->setKind(days == kMissionDays ? 0 : days);
        if (days == kMissionDays) {
            server.missions().offerMissions(*leader.trader, *leader.town, kSovereignMissions);
        }
    }
}

} // namespace Server::DbAccess
