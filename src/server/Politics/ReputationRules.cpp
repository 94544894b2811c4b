/*
 * Works out how popular a trader is in a town and what follows for its overall reputation.
 * updateReputation is the hub: it picks the calculation by the trader's kind, stores the result as
 * the factor of the trader's entry for the town and posts a message when a player's has changed.
 * The overall figure and the daily ranking call it town by town and then read the stored factor
 * back, so the refresh has to come before the sum. A merchant's result also depends on the factor
 * last stored for a player, so the order of updates matters.
 */
#include "server/Politics/ReputationRules.h"

#include "database/Fleet/Convoy.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Missions/MissionManager.h"
#include "server/World/EventRules.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAccess/TownValues.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::ReputationEntry;
using Database::Trader;
namespace BuildingType = Database::BuildingType;

// Standings and the parts below are in thousandths of a popularity: 1000 corresponds to 1.0.
constexpr std::int32_t kMaxOfficeStanding = 1000;
constexpr std::int64_t kOfficePart = 50;
constexpr std::int64_t kPublicBuildingPart = 50;
constexpr std::int64_t kBlockadePart = -100;
constexpr std::int64_t kDefencePart = 150;
constexpr std::int64_t kHomePart = 200;
constexpr std::int32_t kResidentPart = 100;
constexpr std::int32_t kReputationLoss = -100;
constexpr float kRankStep = 0.03f;
// Above this popularity a player in the town takes from its own merchant's popularity.
constexpr float kPlayerShareLimit = 1.9f;
constexpr float kDecayStep = 0.003f;
// Clears the low eight bits of a world time, since a day has 256 steps: 0x1234 becomes 0x1200, the
// start of that day.
constexpr std::uint32_t kDayMask = 0xFFFFFF00u;

// Where the town keeps the four offsets to the seasonal factors, and behind them the popularity
// bonus that its own merchant gets.
constexpr std::size_t kFactorOffsets = 4;
constexpr std::size_t kPopularityBonus = 4;

// The mission categories a town offers, in the order they are offered.
constexpr std::uint32_t kFirstOfferCategory = 1;
constexpr std::uint32_t kSecondOfferCategory = 0;

// The public buildings that count for the office standing of the trader whose office owns them.
bool countsForStanding(std::uint8_t type)
{
    switch (type) {
    case BuildingType::kTownChurch:
    case BuildingType::kTownMonument:
    case BuildingType::kTownChapel:
    case BuildingType::kTownHospital:
    case BuildingType::kTownSchool:
    case BuildingType::kTownCoinage:
        return true;
    default:
        return false;
    }
}

std::uint32_t citizensOf(const Database::Town& town)
{
    const Database::TradeContainer* market = town.market();
    // Without a market the answer is 0, which callers must test before they divide by it.
    return market != nullptr ? Shared::DbAccess::TownValues::citizens(*market) : 0;
}

// The renters are counts: read as the signed values they are kept as.
std::int64_t renterTotal(const Database::Office& office)
{
    return static_cast<std::int32_t>(office.settings.renters.sum());
}

// The first office of the town whose owner is of the kind.
const Database::Office* firstOfficeOfKind(const Database::Town& town, std::uint32_t kind)
{
    // The order of the town's office list decides: with several players in the town, the later
    // ones have no influence on the result.
    for (const Core::RefPtr<Database::Office>& office : town.offices) {
        if (office && office->owner && office->owner->kind == kind) {
            return office.get();
        }
    }
    return nullptr;
}

bool ownsConvoy(const Database::Convoy* convoy, const Trader& trader)
{
    return convoy != nullptr && convoy->owner() == &trader;
}

std::int32_t storedStanding(const ReputationEntry& entry)
{
    return static_cast<std::int32_t>(entry.officeStanding);
}

// The office standing and the entry's value are added up, capped by the storage comparison and
// scaled to -1..1.
float playerPopularity(Trader& player, Database::Town& town)
{
    const ReputationEntry* entry = player.findReputationEntry(&town);
    // Without an entry the player has no say yet.
    if (entry == nullptr) {
        return 0.0f;
    }
    const Database::Office* own = player.findOffice(&town);
    const Database::Office* merchants = firstOfficeOfKind(town, Trader::kComputerMerchant);
    // How the player's storage compares with the town merchant's: equal gives the full 1000, none
    // against some 800.
    const std::int64_t p = Shared::DbAccess::officeSlotTotal(own);
    const std::int64_t t = Shared::DbAccess::officeSlotTotal(merchants);
    std::int64_t c = 1000;
    // With both storages empty the cap stays at 1000 and the division by zero is avoided. For p =
    // 100 and t = 300 it is 1000 - 200 * 200 / 400 = 900; a lead over the merchant is clamped and
    // brings nothing extra.
    if (p + t > 0) {
        c = std::clamp<std::int64_t>(1000 + (p - t) * 200 / (p + t), 0, 1000);
    }
    // Has to run before the sum below, which reads the standing from the same entry.
    updateOfficeStanding(player, town);
    const std::int64_t earned = std::int64_t{storedStanding(*entry)} + entry->value;
    // The cap limits gains but not losses: 950 earned under a cap of 900 gives 0.9, while -300
    // earned gives -0.3.
    const auto value = static_cast<float>(std::min(c, earned)) / 1000.0f;
    return std::clamp(value, -1.0f, 1.0f);
}

float merchantPopularity(Trader& merchant, Database::Town& town)
{
    // A new entry goes to the clients with the trader's reputations even when its popularity
    // stays 0.
    merchant.meetTown(&town);
    std::int64_t g = 0;
    const std::uint32_t citizens = citizensOf(town);
    if (const Database::Office* office = merchant.findOffice(&town); office != nullptr && citizens != 0) {
        // Storage weighs four times as much as renters, both relative to the citizens. With 3000
        // citizens, a slot total of 300 and 450 renters this is 400 + 150 = 550. Each quotient is
        // truncated on its own, so merging them into one division could change the result by 1.
        g = std::int64_t{Shared::DbAccess::officeSlotTotal(office)} * 4000 / citizens +
            renterTotal(*office) * 1000 / citizens;
    }
    // Counts without an office too: a resident trader that has none still reaches 0.1 of its own.
    if (town.getResidentTrader() == &merchant) {
        g += kResidentPart;
    }
    const float own = std::clamp(static_cast<float>(g) / 1000.0f, 0.0f, 1.0f);

    // A player who is very popular in the town draws custom from its merchant.
    float share = 1.0f;
    if (const Database::Office* office = firstOfficeOfKind(town, Trader::kHumanPlayer)) {
        if (const ReputationEntry* entry = office->owner->findReputationEntry(&town)) {
            // A player's factor of 1.0, the highest playerPopularity returns, leaves the merchant
            // a share of 0.9; at 0.9 or below nothing is lost.
            share = std::clamp(kPlayerShareLimit - entry->factor, 0.0f, 1.0f);
        }
    }
    // The bonus is added after the share, so a popular player does not shrink it. With an own part
    // of 0.65, a share of 0.9 and a bonus of 0.05 the result is 0.635.
    return std::clamp(share * own + town.reals()[kPopularityBonus], 0.0f, 1.0f);
}

// Values within one step of 0 are set to 0, which keeps them from swinging around it: 0.01 goes to
// 0.007, 0.004, 0.001 and then 0.
float decayed(float value)
{
    if (value < -kDecayStep) {
        return value + kDecayStep;
    }
    if (value > kDecayStep) {
        return value - kDecayStep;
    }
    return 0.0f;
}

} // namespace

void updateOfficeStanding(Trader& trader, Database::Town& town)
{
    if (trader.kind != Trader::kHumanPlayer) {
        return;
    }
    const ReputationEntry* entry = trader.findReputationEntry(&town);
    if (entry == nullptr) {
        return;
    }
    // Stays 0 when the trader has no office in the town; convoys and the home town then count for
    // nothing, and an earlier standing is overwritten with 0.
    std::int64_t n = 0;
    if (const Database::Office* office = trader.findOffice(&town)) {
        if (const std::uint32_t citizens = citizensOf(town); citizens != 0) {
            // With 3000 citizens, 450 renters and a slot total of 300 this gives 300 + 200 = 500;
            // the office itself, one public building and the home town raise that to 800.
            n = renterTotal(*office) * 2000 / citizens +
                std::int64_t{Shared::DbAccess::officeSlotTotal(office)} * 2000 / citizens;
        }
        n += kOfficePart;
        for (const Core::RefPtr<Database::Building>& building : town.buildings) {
            if (building && building->office && building->office->owner.get() == &trader &&
                countsForStanding(building->type)) {
                n += kPublicBuildingPart;
            }
        }
        if (town.dataPart && ownsConvoy(town.dataPart->blockade.get(), trader)) {
            n += kBlockadePart;
        }
        if (ownsConvoy(town.defenceConvoy.get(), trader)) {
            n += kDefencePart;
        }
        if (trader.homeTown.get() == &town) {
            n += kHomePart;
        }
    }
    if (n != storedStanding(*entry)) {
        // Clamping comes before the unsigned cast: an office worth 50 with a blockade at -100
        // gives -50, which is stored as 0 and not as a huge number.
        trader.setOfficeStanding(&town, static_cast<std::uint32_t>(std::clamp<std::int64_t>(n, 0, kMaxOfficeStanding)));
    }
}

void updateReputation(ServerData& server, Trader& trader, Database::Town& town)
{
    float value = 0.0f;
    if (trader.kind == Trader::kHumanPlayer) {
        value = playerPopularity(trader, town);
    } else if (trader.kind == Trader::kComputerMerchant) {
        value = merchantPopularity(trader, town);
    }
    const ReputationEntry* entry = trader.findReputationEntry(&town);
    // The lookup follows the calculation because merchantPopularity may just have created the
    // entry. An unchanged value is neither stored nor announced.
    if (entry == nullptr || value == entry->factor) {
        return;
    }
    trader.setReputationFactor(&town, value);
    if (trader.kind == Trader::kHumanPlayer) {
        post(server, new ObjectMessage<Trader>(MessageCode::ReputationRecomputed, &trader,
                                               static_cast<std::int32_t>(town.id())));
    }
}

void updateOverallReputation(Trader& trader, ServerData& server)
{
    if (trader.kind != Trader::kHumanPlayer) {
        return;
    }
    float sum = 0.0f;
    std::size_t towns = 0;
    if (trader.world) {
        // Updating a popularity never changes the world's town list.
        const Database::World& world = *trader.world;
        // The divisor is the whole town list, so being known in few towns weighs little: 10 of 40
        // towns at 0.8 give a mean of 0.2, and with a standing of 0.6 the result is 0.1 + 0.3 =
        // 0.4.
        towns = world.towns().size();
        for (const Core::RefPtr<Database::Town>& town : world.towns()) {
            if (!town || trader.findReputationEntry(town.get()) == nullptr) {
                continue;
            }
            updateReputation(server, trader, *town);
            sum += trader.findReputationEntry(town.get())->factor;
        }
    }
    // Towns without an entry count as 0; a world without towns gives a mean of 0.
    const float mean = towns != 0 ? sum / static_cast<float>(towns) : 0.0f;
    const float value = std::clamp(mean * 0.5f + trader.standing() * 0.5f, 0.0f, 1.0f);
    if (value != trader.overallReputation()) {
        trader.setOverallReputation(value);
    }
}

// A quicksort that recurses into the lower part and loops on the upper one. It is not stable: two
// entries with equal keys come out exchanged.
void sortTraderRanking(std::span<TraderRankingEntry> entries, std::int32_t first, std::int32_t last)
{
    if (first < 0 || last < first || static_cast<std::size_t>(last) >= entries.size()) {
        return;
    }
    const auto key = [&entries](std::int32_t i) { return entries[static_cast<std::size_t>(i)].key; };
    std::int32_t lo = first;
    const std::int32_t hi = last;
    for (;;) {
        // The pivot is kept as a key value, not as a position, because the exchanges may move its
        // entry.
        const std::uint32_t pivot = key(lo + (hi - lo) / 2);
        std::int32_t i = lo;
        std::int32_t k = hi;
        do {
            // Neither scan needs a bounds check: at first the pivot's entry stops it, later the
            // entries already exchanged do. The comparisons must stay strict for that.
            while (key(i) < pivot) {
                ++i;
            }
            while (key(k) > pivot) {
                --k;
            }
            if (k < i) {
                break;
            }
            if (i != k) {
                std::swap(entries[static_cast<std::size_t>(i)], entries[static_cast<std::size_t>(k)]);
            }
            ++i;
            --k;
        } while (k >= i);
        if (lo < k) {
            sortTraderRanking(entries, lo, k);
        }
        if (i >= hi) {
            return;
        }
        // Entries between k and i equal the pivot and are in place, so the next round starts at i.
        lo = i;
    }
}

void rankTownTraders(ServerData& server, Database::World& world)
{
    std::vector<TraderRankingEntry> ranking;
    const std::size_t towns = world.towns().size();
    for (const Core::RefPtr<Trader>& trader : world.traders()) {
        if (!trader || trader->kind != Trader::kComputerMerchant) {
            continue;
        }
        // The key starts at 0, so a merchant without offices sorts before one whose office has no
        // buildings, which gets 1.
        TraderRankingEntry entry{trader.get()};
        for (const Core::RefPtr<Database::Office>& office : trader->offices) {
            if (!office) {
                continue;
            }
            if (Database::Town* town = office->town.get()) {
                // The bonus fades first because merchantPopularity adds it in the next call.
                decayTownPopularityBonus(*town);
                updateReputation(server, *trader, *town);
                // Not tested for null: this relies on the meetTown call that updateReputation has
                // just made through merchantPopularity.
                entry.average += trader->findReputationEntry(town)->factor;
            }
            // The last office decides the merchant's key.
            entry.key = static_cast<std::uint32_t>(office->buildings.size()) + 1;
        }
        // A world without towns gives an average of 0.
        entry.average = towns != 0 ? entry.average / static_cast<float>(towns) : 0.0f;
        ranking.push_back(entry);
    }
    if (ranking.size() >= 2) {
        sortTraderRanking(ranking, 0, static_cast<std::int32_t>(ranking.size()) - 1);
    }
    for (std::size_t j = 0; j < ranking.size(); ++j) {
        // The lowest key gets 1.0 and the third place 1.06, so an average of 0.5 there becomes
        // 0.53. A larger last office thus earns the higher factor.
        const float factor = 1.0f + kRankStep * static_cast<float>(j);
        ranking[j].trader->setOverallReputation(std::clamp(factor * ranking[j].average, 0.0f, 1.0f));
    }
}

void lowerReputationEverywhere(Trader& trader, ServerData& server)
{
    if (!trader.world || !trader.playerData) {
        return;
    }
    // The world's town list stays as it is while the popularities are updated.
    for (const Core::RefPtr<Database::Town>& town : trader.world->towns()) {
        if (town) {
            // The loss comes first so that the recalculation sees it. A player's popularity need
            // not fall: a sum going from 1200 to 1100 is still above the cap.
            trader.changeReputation(town.get(), kReputationLoss);
            updateReputation(server, trader, *town);
        }
    }
}

void decayTownPopularityBonus(Database::Town& town)
{
    // Works on a copy of all five values and writes it back whole, so the four offsets pass
    // through unchanged.
    std::array<float, 5> reals = town.reals();
    reals[kPopularityBonus] = decayed(reals[kPopularityBonus]);
    town.setReals(reals);
}

void decayTownFactorOffsets(Database::Town& town)
{
    std::array<float, 5> reals = town.reals();
    for (std::size_t i = 0; i < kFactorOffsets; ++i) {
        reals[i] = decayed(reals[i]);
    }
    town.setReals(reals);
}

void offerTownMissions(ServerData& server, Database::Town& town, Trader& trader)
{
    server.missions().offerMissions(trader, town, kFirstOfferCategory);
    server.missions().offerMissions(trader, town, kSecondOfferCategory);
    Database::World* world = town.getWorld();
    // Without a world the missions have been offered all the same; just the note of the day is
    // left out.
    if (world == nullptr) {
        return;
    }
    const auto& towns = world->towns();
    const auto listed =
        std::find_if(towns.begin(), towns.end(), [&town](const auto& listedTown) { return listedTown.get() == &town; });
    auto& lastOffers = world->missionBlock().townWords;
    // The town's position in the world's list is also its index in the array of offer days, so the
    // two must keep the same order. Unlisted towns and positions past the array's end are skipped.
    const auto index = static_cast<std::size_t>(listed - towns.begin());
    if (listed != towns.end() && index < lastOffers.size()) {
        lastOffers[index] = world->worldTime() & kDayMask;
    }
}

} // namespace Server::DbAccess

namespace Server {

// The world's daily ranking of its town merchants.
template <>
std::uint32_t runLogicEvent<Database::World, kWorldTownTraderRanks>(ServerData& server, Database::World& world,
                                                                    std::uint32_t due)
{
    DbAccess::rankTownTraders(server, world);
    // Counted from the due time and not from the time of running, so a late run does not shift the
    // daily rhythm.
    return due + 256;
}

} // namespace Server
