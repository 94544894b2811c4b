// The world's daily look at its towns: the calamities that may strike them, and the elderman's
// tasks of the world that their state calls for.
#include "database/Fleet/Convoy.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/Mover.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Politics/EldermanEvents.h"
#include "server/Towns/TownRules.h"
#include "server/World/EventSendActions.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::Town;
using Database::Trader;
using Database::World;
using Database::kGoodCount;
using Database::kNoGood;
using Database::kRegionCount;

// The world's tasks.
constexpr std::uint32_t kSurplusTask = 0;
// Each of these numbers is both the kind byte of the created event and the index into the
// EldermanEventCounts, so the two uses must stay in step. The parameter that goes with the task
// differs by kind: a good for shortage and surplus, a region for the weak sovereign, a trader id
// for the known pirate, a site for research, a town index for the town tasks and 0 for the pirate
// fleet.
constexpr std::uint32_t kLongShortageTask = 1;
constexpr std::uint32_t kWeakSovereignTask = 2;
constexpr std::uint32_t kShortageTask = 4;
constexpr std::uint32_t kSmallTownTask = 5;
constexpr std::uint32_t kPirateFleetTask = 7;
constexpr std::uint32_t kKnownPirateTask = 9;
constexpr std::uint32_t kLargeTownTask = 11;
constexpr std::uint32_t kRisingTownTask = 12;
constexpr std::uint32_t kResearchSiteTask = 13;

// The town status flag word.
constexpr std::uint32_t kLongShortage = Database::TownStatus::kCounterBFlag;

constexpr std::uint32_t kCalamityCitizens = 3000;

// Rats come to a town whose food would last 20 days; a good nobody eats counts 5 days.
constexpr std::array<std::uint32_t, 4> kRatFood = {2, 12, 14, 17};
// With a draw of 0 to 299, a given town index comes up in about one of 300 runs, however many
// towns the world has.
constexpr std::uint32_t kRatTowns = 300; // the draw of the town index
constexpr std::uint32_t kRatDays = 20;
constexpr std::uint32_t kUneatenDays = 5;
constexpr std::uint8_t kRatproofStatus = 3;

// Plague: at most once in 100 days; fountains and hospitals protect their citizens.
constexpr std::uint32_t kPlagueRest = 25600;
constexpr std::uint64_t kPlagueOdds = 200;
constexpr std::uint64_t kFountainCover = 300;
constexpr std::uint64_t kBigFountainWeight = 3;
constexpr std::uint64_t kHospitalCover = 3000;
constexpr std::uint64_t kProtectionTenths = 3;

// Fire: at most once in 200 days, and only on the harder levels; ore, metal and pitch make it
// likelier.
constexpr std::uint32_t kFireRest = 51200;
constexpr std::uint32_t kFireLevels = 0x6; // the world's option bits 1 and 2
constexpr std::array<std::uint8_t, 3> kFireBuildings = {5, 8, 15};
constexpr double kFireOdds = 200.0;
// This is 2^32, one more than the largest 32-bit draw, so a draw divided by it stays in the range
// from 0 up to but not including 1.
constexpr double kDrawRange = 4294967296.0;

// The market balance.
constexpr std::uint64_t kCitizensPerConsumption = 100;
constexpr std::uint64_t kRawAmountParts = 64;
constexpr float kShortageRatio = 0.95f;
constexpr float kSurplusRatio = 1.01f;
constexpr std::uint64_t kSurplusDays = 25; // a surplus is more than this many days of need
constexpr std::uint32_t kFirstSurplusGood = 2;
constexpr std::uint32_t kFirstGoodOption = World::kFirstGoodFlagShift;

constexpr float kWeakSovereign = 0.2f;
constexpr std::uint32_t kRecentSovereignChange = 51200;

constexpr std::uint8_t kNotARank = 1; // a pirate's rank field of 1 marks no known pirate
constexpr float kKnownPirate = 1.0f;
constexpr std::size_t kPirateFleet = 7;

constexpr std::uint32_t kSmallTownShare = 10;
constexpr std::uint64_t kSmallTownFactor = 3;
constexpr std::size_t kLargeTowns = 5;
constexpr std::uint32_t kLowTownLevel = 1;
constexpr std::uint32_t kRisingLevelA = 1;
constexpr std::uint32_t kRisingLevelB = 2;
constexpr std::uint32_t kRisingBlocked = 0x4; // the town flag word's bit that keeps a town from rising

constexpr std::size_t kResearchSites = 10;

std::uint32_t citizensOf(const Town& town) { return town.market() != nullptr ? town.market()->countValue() : 0; }

// A task of the world, offered now and due for the elder's answer.
void offerWorldTask(ServerData& server, World& world, std::uint32_t kind, std::uint32_t parameter)
{
    // The same step is handed over twice, as the event's own time and as its due time. The kind is
    // narrowed to a byte, which the task numbers above fit.
    const std::uint32_t due = world.worldTime() + eldermanAnswerSteps(world);
    queueAction(server, new ServerActionEventEldermanEventCreate(server, &world, due, static_cast<std::uint8_t>(kind),
                                                                 parameter, due));
}

// The towns of the world, held while a rule changes them.
std::vector<Core::RefPtr<Town>> townsOf(const World& world)
{
    // The copied references keep each town alive even if a calamity's start changes the world's
    // list. Empty entries are dropped here, so the calamity loops need no null test of their own.
    std::vector<Core::RefPtr<Town>> towns;
    for (const auto& town : world.towns()) {
        if (town) {
            towns.push_back(town);
        }
    }
    return towns;
}

// The first test guards the unsigned subtraction: a step that still lies ahead would wrap to a
// huge distance and pass as long ago. Exactly the given number of steps does not count yet.
bool longerAgo(std::uint32_t now, std::uint32_t then, std::uint32_t steps) { return now > then && now - then > steps; }

// The days of the four foods are added up, not averaged, and each division drops its remainder:
// stocks of 95, 40, 30 and 0 with 10 eaten of each give 9 + 4 + 3 + 0 = 16 days, too few for rats.
// The nonzero test also keeps the division from failing on a good that is not eaten.
std::uint32_t ratSum(const Database::TradeContainer& market)
{
    std::uint32_t days = 0;
    for (const std::uint32_t good : kRatFood) {
        const std::uint32_t eaten = market.valueC(good);
        days += eaten != 0 ? market.amount(good) / eaten : kUneatenDays;
    }
    return days;
}

} // namespace

// The calamities come first, then the running events are counted once and that count serves every
// check. An offer queued by one check therefore does not show in the count the next ones see.
// Without a world nothing happens.
void runWorldDailyTasks(ServerData& server)
{
    World* world = server.simulation().world();
    if (world == nullptr) {
        return;
    }
    checkTownCalamities(server, *world);
    const EldermanEventCounts running = countEldermanEvents(*world);
    // One free task of the pair is enough to make the call, so the check tests both counts again
    // before each offer. It also stores the goods' ratios in the marker index, an effect beyond
    // the offers.
    if (running[kSurplusTask] == 0 || running[kShortageTask] == 0) {
        checkMarketBalance(server, *world, running);
    }
    if (running[kWeakSovereignTask] == 0) {
        checkWeakSovereign(server, *world, running);
    }
    if (running[kLongShortageTask] == 0) {
        checkTownFlagLevel(server, *world, running);
    }
    if (running[kPirateFleetTask] == 0 || running[kKnownPirateTask] == 0) {
        checkPirateStrength(server, *world, running);
    }
    if (running[kSmallTownTask] == 0 || running[kLargeTownTask] == 0 || running[kRisingTownTask] == 0) {
        checkTownSizes(server, *world, running);
    }
    if (running[kResearchSiteTask] == 0) {
        checkResearchSites(server, *world, running);
    }
}

void checkTownCalamities(ServerData& server, World& world)
{
    const std::vector<Core::RefPtr<Town>> towns = townsOf(world);
    const std::uint32_t now = world.worldTime();

    // One draw serves the whole loop, so rats reach at most the towns carrying that index. A draw
    // past the last town index means no rats in this run.
    const std::uint32_t ratTown = server.random().nextUInt32() % kRatTowns;
    for (const auto& town : towns) {
        const Database::TradeContainer* market = town->market();
        if (market != nullptr && citizensOf(*town) > kCalamityCitizens && town->index == ratTown &&
            (town->status.flagWord & Town::kStatusRats) == 0 && town->status.universityState != kRatproofStatus &&
            ratSum(*market) >= kRatDays) {
            startTownRats(server, *town);
        }
    }

    // A sick town anywhere keeps plague from breaking out in the others. This is looked up once
    // before the loop, and each town then makes its own draw.
    const bool plagueAnywhere = std::any_of(towns.begin(), towns.end(), [](const auto& town) {
        return (town->status.flagWord & Database::TownStatus::kPlagueFlag) != 0;
    });
    if (!plagueAnywhere) {
        for (const auto& town : towns) {
            const std::uint64_t citizens = citizensOf(*town);
            if (town->market() == nullptr || citizens <= kCalamityCitizens ||
                !longerAgo(now, town->status.flagTime, kPlagueRest)) {
                continue;
            }
            // byteA weighs three times as much as byteB: with 2 and 1 the cover is (3 * 2 + 1) *
            // 300 = 2100 citizens.
            const std::uint64_t fountains =
                (kBigFountainWeight * town->byteA() + town->byteB()) * kFountainCover;
            // Each kind of cover is capped at the number of citizens by itself, so the sum can
            // reach twice that number but no more.
            const std::uint64_t protection =
                std::min(citizens, fountains) + std::min(citizens, town->status.byteC * kHospitalCover);
            // The citizens are above 3000 at this point, so the divisor cannot be 0. With 4000
            // citizens and no cover the draw lies in 0..799999 and 4000 of those values bring the
            // plague, 1 in 200. With both covers full, protection is 8000, three tenths of it are
            // 2400, and the remaining 1600 values make 1 in 500. Cover lowers the risk but never
            // ends it.
            const std::uint64_t draw = server.random().nextUInt32() % (citizens * kPlagueOdds);
            const auto exposed =
                static_cast<std::int64_t>(citizens) - static_cast<std::int64_t>(protection * kProtectionTenths / 10);
            if (static_cast<std::int64_t>(draw) < exposed) {
                startTownPlague(server, *town);
            }
        }
    }

    if ((world.settingsFlags() & kFireLevels) != 0) {
        for (const auto& town : towns) {
            if (town->market() == nullptr || citizensOf(*town) <= kCalamityCitizens ||
                !longerAgo(now, town->status.fireTime, kFireRest)) {
                continue;
            }
            std::uint64_t buildings = 0;
            std::uint64_t risky = 0;
            for (const auto& building : town->buildings) {
                if (!building) {
                    continue;
                }
                ++buildings;
                const bool isRisky = std::find(kFireBuildings.begin(), kFireBuildings.end(), building->type) !=
                                     kFireBuildings.end();
                risky += isRisky ? 1 : 0;
            }
            // A town without buildings has the plain chance.
            const double share =
                buildings != 0 ? 2.0 * static_cast<double>(risky) / static_cast<double>(buildings) : 0.0;
            // The share runs from 0 to 2, so the chance runs from 0.5 to 1.5 percent. With 5 risky
            // buildings out of 10 the share is 1 and the chance is 1 percent.
            const double chance = (1.0 + share) / kFireOdds;
            if (chance > server.random().nextUInt32() / kDrawRange) {
                startTownFire(server, *town, nullptr);
            }
        }
    }
}

// Supply is set against need for the whole world, in two separate accounts. The one built from the
// markets' workers decides the shortage and surplus tasks; the one built from the offices' workers
// yields the ratios stored in the marker index. Both start from the same need of the citizens.
void checkMarketBalance(ServerData& server, World& world, const EldermanEventCounts& running)
{
    const Shared::TradeSystemData& trade = server.rules().tradeSystem;
    std::uint64_t citizens = 0;
    std::array<std::uint64_t, kGoodCount> stock{};
    std::array<std::uint64_t, kGoodCount> workers{};
    std::array<std::uint64_t, kGoodCount> officeWorkers{};
    for (const auto& town : world.towns()) {
        const Database::TradeContainer* market = town ? town->market() : nullptr;
        if (market == nullptr) {
            continue;
        }
        citizens += market->countValue();
        for (std::uint32_t good = 0; good < kGoodCount; ++good) {
            stock[good] += market->amount(good);
            workers[good] += market->countB(good);
        }
        for (const auto& office : town->offices) {
            if (!office) {
                continue;
            }
            for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
                const std::uint32_t good = office->settings.slotGood[slot];
                // A slot whose good lies past the goods is skipped, which also keeps the index
                // inside the array.
                if (good < kGoodCount) {
                    officeWorkers[good] += office->settings.worker[slot];
                }
            }
        }
    }

    // The need of the citizens, then of the businesses for their materials: of the town's own
    // producers (D) and of every office (E).
    std::array<std::uint64_t, kGoodCount> need{};
    std::array<std::uint64_t, kGoodCount> officeNeed{};
    std::array<std::uint64_t, kGoodCount> made{};
    std::array<std::uint64_t, kGoodCount> officeMade{};
    // This loop must finish for every good before materials are added. It assigns the needs, so in
    // a single loop a later good would overwrite what an earlier one had already added to it.
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        need[good] = citizens * trade.consumption[good] / kCitizensPerConsumption;
        officeNeed[good] = need[good];
        made[good] = workers[good] * trade.productionPerWorker[good];
        officeMade[good] = officeWorkers[good] * trade.productionPerWorker[good];
    }
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        const auto& raws = trade.rawGoods[good];
        // A good's list of materials ends at its first entry that is not a valid good. Amounts are
        // in 64ths: an amount of 32 with 200 made adds 32 * 200 / 64 = 100 to the need of that
        // material.
        for (std::size_t m = 0; m < raws.size() && raws[m] < kGoodCount; ++m) {
            const std::uint64_t quantity = trade.rawAmounts[good][m];
            need[raws[m]] += quantity * made[good] / kRawAmountParts;
            officeNeed[raws[m]] += quantity * officeMade[good] / kRawAmountParts;
        }
    }

    Database::TownMarkerIndex& index = world.markerIndex();
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        // Without a need there is nothing to divide by, and the good's entry in the index keeps
        // its former value.
        if (officeNeed[good] == 0) {
            continue;
        }
        // The list holds each ratio as its float's bits.
        const float ratio = static_cast<float>(officeMade[good]) / static_cast<float>(officeNeed[good]);
        index.setWorldValue(good, std::bit_cast<std::uint32_t>(ratio));
    }

    // A surplus needs more stock than 25 days of need; without a barrel size there is none.
    const std::uint64_t perDay = trade.barrelSize / kSurplusDays;
    std::uint32_t shortage = kNoGood;
    std::uint32_t surplus = kNoGood;
    float lowest = kShortageRatio;
    float highest = kSurplusRatio;
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        // A good whose option bit is set is left out of both tasks, though its ratio was stored
        // above. The zero test protects the division that follows.
        if (need[good] == 0 || (world.settingsFlags() & (1u << (kFirstGoodOption + good))) != 0) {
            continue;
        }
        const float ratio = static_cast<float>(made[good]) / static_cast<float>(need[good]);
        // The limits move with each hit, so the most extreme good wins and a tie goes to the later
        // one. A good that no market worker makes is not reported as short, and the first two
        // goods are not reported as surplus.
        if (ratio <= lowest && workers[good] > 0) {
            shortage = good;
            lowest = ratio;
        } else if (ratio >= highest && perDay != 0 && need[good] / perDay < stock[good] && good >= kFirstSurplusGood) {
            surplus = good;
            highest = ratio;
        }
    }
    if (shortage != kNoGood && running[kShortageTask] == 0) {
        offerWorldTask(server, world, kShortageTask, shortage);
    }
    if (surplus != kNoGood && running[kSurplusTask] == 0) {
        offerWorldTask(server, world, kSurplusTask, surplus);
    }
}

// Looks for the sovereign with the lowest ratio below 0.2 among those whose battleStep is less
// than 51200 steps back. A step ahead of now wraps to a large distance and is passed over. On a
// tie the first stays, and if the weakest has no valid region no other takes its place.
void checkWeakSovereign(ServerData& server, World& world, const EldermanEventCounts& running)
{
    if (running[kWeakSovereignTask] != 0) {
        return;
    }
    const std::uint32_t now = world.worldTime();
    const Database::Sovereign* weakest = nullptr;
    for (const auto& sovereign : world.sovereigns()) {
        if (!sovereign || now - sovereign->battleStep() >= kRecentSovereignChange ||
            sovereign->ratio() >= kWeakSovereign) {
            continue;
        }
        if (weakest == nullptr || sovereign->ratio() < weakest->ratio()) {
            weakest = sovereign.get();
        }
    }
    if (weakest != nullptr && weakest->region() < kRegionCount) {
        offerWorldTask(server, world, kWeakSovereignTask, weakest->region());
    }
}

// Picks the town with the highest counterB among those that carry the long shortage flag but not
// the pressure flag. On a tie the earlier town in the list stays.
void checkTownFlagLevel(ServerData& server, World& world, const EldermanEventCounts& running)
{
    if (running[kLongShortageTask] != 0) {
        return;
    }
    const Town* longest = nullptr;
    for (const auto& town : world.towns()) {
        if (!town || (town->status.flagWord & kLongShortage) == 0 ||
            (town->status.flagWord & Database::TownStatus::kPressureFlag) != 0) {
            continue;
        }
        if (longest == nullptr || town->status.counterB > longest->status.counterB) {
            longest = town.get();
        }
    }
    if (longest != nullptr) {
        offerWorldTask(server, world, kLongShortageTask, longest->index);
    }
}

// One pass serves two tasks. The first pirate in list order that qualifies is taken as the known
// one, not the most notorious, while the moving convoys are added up over all pirates, so seven
// single convoys count as much as one pirate with seven.
void checkPirateStrength(ServerData& server, World& world, const EldermanEventCounts& running)
{
    const auto& pirates = world.pirates().traders[0];
    const Trader* known = nullptr;
    std::size_t underWay = 0;
    for (const auto& pirate : pirates) {
        if (!pirate) {
            continue;
        }
        if (known == nullptr && pirate->rank() != kNotARank && pirate->overallReputation() >= kKnownPirate) {
            known = pirate.get();
        }
        for (const auto& convoy : pirate->convoys) {
            if (convoy && convoy->mover().routeIndex() != Database::Mover::kStopped) {
                ++underWay;
            }
        }
    }
    if (known != nullptr && running[kKnownPirateTask] == 0) {
        offerWorldTask(server, world, kKnownPirateTask, known->id());
    }
    if (underWay >= kPirateFleet && running[kPirateFleetTask] == 0) {
        offerWorldTask(server, world, kPirateFleetTask, 0);
    }
}

void checkTownSizes(ServerData& server, World& world, const EldermanEventCounts& running)
{
    const auto& levelCitizens = server.rules().upgradeTables.townUpgradeCitizens;
    const Town* rising = nullptr;
    const Town* smallest = nullptr;
    std::vector<const Town*> largest;
    std::uint64_t total = 0;
    std::uint64_t towns = 0;
    for (const auto& town : world.towns()) {
        if (!town || town->market() == nullptr) {
            continue;
        }
        const std::uint32_t citizens = citizensOf(*town);
        const std::uint32_t level = town->rankValue();
        // The level is also the index of the citizens needed to leave it, hence the size test
        // before the lookup. The floor of 3000 citizens holds even where the table asks for fewer.
        const bool mayRise = (level == kRisingLevelA || level == kRisingLevelB) && citizens >= kCalamityCitizens &&
                             level < levelCitizens.size() && citizens >= levelCitizens[level] &&
                             (town->stickyFlags() & kRisingBlocked) == 0;
        if (mayRise && (rising == nullptr || citizens > citizensOf(*rising))) {
            rising = town.get();
        }
        if (smallest == nullptr || citizens < citizensOf(*smallest)) {
            smallest = town.get();
        }
        // The list stays sorted from most to fewest citizens: a town goes in before the first
        // smaller one, behind its equals, and the sixth falls off the end.
        const auto at = std::find_if(largest.begin(), largest.end(),
                                     [citizens](const Town* other) { return citizensOf(*other) < citizens; });
        largest.insert(at, town.get());
        if (largest.size() > kLargeTowns) {
            largest.pop_back();
        }
        total += citizens;
        ++towns;
    }
    // In effect the average town must have more than 30 times the citizens of the smallest. With
    // 20 towns and 60000 citizens, 6000 must exceed 3 * 20 * citizens, so 99 qualify and 100 do
    // not. If the smallest town has a resident trader, the next smallest is not tried.
    if (smallest != nullptr && smallest->getResidentTrader() == nullptr && running[kSmallTownTask] == 0 &&
        total / kSmallTownShare > kSmallTownFactor * towns * citizensOf(*smallest)) {
        offerWorldTask(server, world, kSmallTownTask, smallest->index);
    }
    if (running[kLargeTownTask] == 0) {
        // Each of the largest towns still at a low level gets its own offer, so one run can queue
        // up to five.
        for (const Town* town : largest) {
            if (town->rankValue() <= kLowTownLevel) {
                offerWorldTask(server, world, kLargeTownTask, town->index);
            }
        }
    }
    if (rising != nullptr && running[kRisingTownTask] == 0) {
        offerWorldTask(server, world, kRisingTownTask, rising->index);
    }
}

void checkResearchSites(ServerData& server, World& world, const EldermanEventCounts& running)
{
    if (running[kResearchSiteTask] != 0 || world.research().secondIndex != Database::Research::kNone) {
        return;
    }
    std::vector<std::uint32_t> sites;
    const std::size_t siteCount = server.rules().towns.size();
    // Sites are gathered in index order and the search stops at ten, so a later site gets its
    // chance only when fewer than ten come before it.
    for (std::uint32_t site = 0; site < siteCount && sites.size() < kResearchSites; ++site) {
        if (world.researchSites().contains(site)) {
            sites.push_back(site);
        }
    }
    // The test also protects the draw, whose divisor is the number of sites found.
    if (!sites.empty()) {
        offerWorldTask(server, world, kResearchSiteTask, sites[server.random().nextUInt32() % sites.size()]);
    }
}

} // namespace Server::DbAccess
