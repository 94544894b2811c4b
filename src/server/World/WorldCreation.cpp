/*
 * Builds a complete new game world from the rules and the player's settings, and can widen an
 * existing world when the rules list more town sites. createWorld drives the work: it deals
 * production goods and election dates per site, creates the towns one by one, hands the world to
 * the start economy for traders, businesses, houses, convoys and stocks, and queues the world
 * events last. Random choices come from the context's one generator, so moving a call changes the
 * world that a given generator state produces. World time, name counters and production rows must
 * be set before the towns and events that read them.
 */
#include "server/World/WorldCreation.h"

#include "core/MT19937.h"
#include "database/Events/EventTownElection.h"
#include "database/Events/EventTownUpgrade.h"
#include "database/Events/EventWorldBunteKuh.h"
#include "database/Events/EventWorldElection.h"
#include "database/Events/EventWorldImport.h"
#include "database/Events/EventWorldShipCreation.h"
#include "database/Events/EventWorldWeather.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Towns/BuildingSites.h"
#include "server/World/StartEconomy.h"
#include "server/World/WorldRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Map/NavMap.h"
#include "shared/Names/NameMgr.h"
#include "shared/NewGameSettings.h"
#include "shared/RandomBelow.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <utility>

namespace Server::DbAccess {

namespace {

using Database::GameDate;
using Database::kGoodCount;
using Database::kNoGood;
using Database::kRegionCount;
using Shared::DbActionTownCreateTown;


// Game modes.
constexpr std::uint32_t kFreeGame = 0;
constexpr std::uint32_t kCampaign = 1;
constexpr std::uint32_t kScenarioCM01 = 2;
constexpr std::uint32_t kScenarioCM03 = 4;
constexpr std::uint32_t kScenarioCM04 = 5;

// Towns of a game: a free game takes its count from the rules, 20 when the choice is not listed.
constexpr std::uint32_t kDefaultTownCount = 20;
constexpr std::uint32_t kCampaignTownCount = 20;
constexpr std::uint32_t kScenarioTownCount = 40;

// The start production target is scaled to the number of towns by this many towns.
constexpr std::uint64_t kTargetTowns = 76;
constexpr std::uint64_t kSmallScenarioCitizens = 3000;
constexpr std::uint64_t kLargeScenarioCitizens = 4000;

// The scenario towns: CM01 and CM03 are played from site 10; CM04's first four sites are halved
// as destinations of the computer trade.
constexpr std::uint32_t kScenarioSite = 10;
constexpr std::uint32_t kLessVisitedSites = 4;
constexpr std::uint32_t kLessVisitedFlag = 0x100;
// CM01's election in site 10: the first step of 27 March 1371.
constexpr std::uint32_t kCM01ElectionStep = 128128000;
// CM03's election in site 10 is the mission's run after 1 April 1370.
constexpr std::uint32_t kCM03StartDay = 500140;
constexpr const char* kCM03 = "CM03";

// CM04's citizen limits by town site.
constexpr std::array<std::pair<std::uint32_t, std::int64_t>, 4> kCM04Limits = {
    {{1, 3800}, {2, 3800}, {3, 3000}, {9, 3900}}};
// createWorld fills the limits of all sites with this value, and only CM04 replaces some of them.
constexpr std::int64_t kNoCitizenLimit = -1;

// The first events of a world, in steps after its start.
constexpr std::uint32_t kWorldElectionDelay = 276;
constexpr std::uint32_t kWeatherDelay = 2;
constexpr std::uint32_t kBunteKuhDelay = 60 * GameDate::kStepsPerDay;
constexpr std::uint32_t kShipCreationDelay = 5;
constexpr std::uint32_t kImportDelay = GameDate::kStepsPerDay;
constexpr std::uint32_t kShipDemandDelay = GameDate::kStepsPerDay;
// A town's upgrade check falls this many steps into a day, plus its spread.
constexpr std::uint32_t kUpgradeOffset = 68;
// Exclusive bound: createTown draws a start value from 0 to 9 for each town.
constexpr std::uint32_t kHousingCounterRange = 10;

// The production groups of the random deal: towns 0..15, 16..31 and the rest of the mode.
constexpr std::size_t kProductionGroups = 3;
// Sites are grouped by their position in the mode's start order, not by site index: position 15
// falls in the first group, 16 in the second, and everything from 32 up in the third.
constexpr std::uint32_t kTownsPerGroup = 16;
// Slot 1 and 2 goods share half a group, slot 3 and 4 goods a quarter each.
constexpr std::uint32_t kPairQuota = 8;
constexpr std::uint32_t kSingleQuota = 4;
// A quota is group size * share / 16, rounded down. A group of 16 gives each paired good 8 places
// and each single good 4; a group of 8 gives 4 and 2.
constexpr std::uint32_t kQuotaDivisor = 16;
constexpr std::array<std::uint8_t, 4> kPairGoods = {0, 1, 2, 3};
constexpr std::uint8_t kAlwaysPairedGood = 3;
constexpr std::array<std::uint8_t, 4> kThirdSlotGoods = {4, 5, 6, 7};
// Three goods at a quarter each fill 12 of the 16 places in a full group, so 4 of its sites keep
// kNoGood in this slot.
constexpr std::array<std::uint8_t, 3> kFourthSlotGoods = {8, 9, 13};

// The index among the counters of the least use; among equals one drawn, counted from the end
// of the list. Nothing drawn when one counter alone is least; none for an empty list.
std::optional<std::size_t> leastUsed(const std::vector<std::uint8_t>& counters, Core::MT19937& random)
{
    if (counters.empty()) {
        return std::nullopt;
    }
    const std::uint8_t least = *std::min_element(counters.begin(), counters.end());
    // Counting the equals first makes one draw enough. With {2, 0, 1, 0} the least is 0 and ties
    // is 2: a draw of 0 gives index 3, a draw of 1 gives index 1.
    const auto ties = static_cast<std::uint32_t>(std::count(counters.begin(), counters.end(), least));
    std::uint32_t nth = ties > 1 ? Shared::randomBelow(random, ties) : 0;
    for (std::size_t i = counters.size(); i-- > 0;) {
        if (counters[i] == least) {
            if (nth == 0) {
                return i;
            }
            --nth;
        }
    }
    return std::nullopt;
}

// One more use of a name, up to 255.
void countUse(std::uint8_t& counter)
{
    // Stopping at 255 keeps a heavily used name from wrapping to 0 and looking unused to
    // leastUsed.
    if (counter < std::numeric_limits<std::uint8_t>::max()) {
        ++counter;
    }
}

// A choice and its use counted; 0 for none.
std::uint8_t takeLeastUsed(std::vector<std::uint8_t>& counters, Core::MT19937& random)
{
    // The index is returned in 8 bits, so the list may hold at most 256 entries. A result of 0 can
    // mean the first entry as well as an empty list.
    const std::optional<std::size_t> choice = leastUsed(counters, random);
    if (!choice) {
        return 0;
    }
    countUse(counters[*choice]);
    return static_cast<std::uint8_t>(*choice);
}

// The parameter is unsigned, so a negative value converted on the way in becomes huge and ends as
// kNoGood, like a good past the end.
std::uint8_t goodOrNone(std::uint32_t good) { return good < kGoodCount ? static_cast<std::uint8_t>(good) : kNoGood; }

// The random deal of one group's production goods; the regional good is dealt by region.
void dealGroupProduction(const Shared::DataMgr& rules, Core::MT19937& random, const std::vector<std::int32_t>& regional,
                         std::vector<std::uint8_t>& group, std::vector<TownProduction>& production)
{
    const auto size = static_cast<std::uint32_t>(group.size());
    for (const std::uint8_t site : group) {
        const std::uint32_t region = rules.towns[site].region;
        TownProduction& entry = production[site];
        entry.fill(kNoGood);
        // The shuffled list is indexed by region, so the sites of one region share one regional
        // good, whichever group they are in. A region past the end of the list gets none.
        entry[0] = region < regional.size() ? goodOrNone(static_cast<std::uint32_t>(regional[region])) : kNoGood;
    }
    // The quota is a counter of 8 bits, tested after each site visited: a quota of 0 wraps at its
    // first placement and then places the good wherever the slot is free.
    const auto walk = [&](std::uint32_t share, auto&& place) {
        auto quota = static_cast<std::uint8_t>(size * share / kQuotaDivisor);
        // The group is shuffled in place for each good, and each walk offers its good to a site at
        // most once. That keeps a paired good from landing in both slot 1 and slot 2 of one town.
        shuffleBytes(group, random);
        for (const std::uint8_t site : group) {
            if (place(production[site], quota)) {
                --quota;
            }
            if (quota == 0) {
                break;
            }
        }
    };
    std::uint32_t secondSlotAllowance = size; // shared by the four paired goods
    for (const std::uint8_t good : kPairGoods) {
        walk(kPairQuota, [&](TownProduction& entry, std::uint8_t quota) {
            if (entry[1] == kNoGood) {
                entry[1] = good;
                return true;
            }
            // Slot 2 is handed out only while this good has fewer places left than the allowance;
            // otherwise the good waits for a site whose slot 1 is free. In a group of 16 the first
            // good puts 8 into slot 1 and leaves the allowance at 16, so the second good may use
            // either slot at once (8 < 16). Good 3 comes last and skips the test, taking whichever
            // slot is free.
            if (entry[2] == kNoGood && (quota < secondSlotAllowance || good == kAlwaysPairedGood)) {
                entry[2] = good;
                --secondSlotAllowance;
                return true;
            }
            return false;
        });
    }
    const auto single = [&](std::size_t slot, std::uint8_t good) {
        walk(kSingleQuota, [&](TownProduction& entry, std::uint8_t) {
            // A taken slot costs no quota; the walk just moves on to the next site. In a group of
            // 16, the four goods of slot 3 get 4 places each and fill that slot in every town of
            // the group.
            if (entry[slot] != kNoGood) {
                return false;
            }
            entry[slot] = good;
            return true;
        });
    };
    for (const std::uint8_t good : kThirdSlotGoods) {
        single(3, good);
    }
    for (const std::uint8_t good : kFourthSlotGoods) {
        single(4, good);
    }
}

// Counters for every name of the name manager's families, 0 each.
void sizeNameUsage(const Shared::NameMgr& names, Database::World& world)
{
    std::array<Database::NameUsage::Counts, Database::NameUsage::kRegionCount> counts{};
    // The loop stops at the smaller of the two region counts; a region the name manager does not
    // cover keeps counts of 0.
    for (std::size_t region = 0; region < counts.size() && region < Shared::NameMgr::kRegions; ++region) {
        counts[region] = {names.firstNameCount[region], names.surnameCount[region], names.convoyNameCount[region]};
    }
    world.resetNameUsage(counts, names.professionCount);
}

// How many towns the game has: at most one per site.
std::uint32_t townCountOf(const Shared::DataMgr& rules, const Shared::NewGameSettings& settings)
{
    std::uint32_t count = kScenarioTownCount;
    if (settings.gameMode == kFreeGame) {
        const auto& sets = rules.gameRules.newGame.townSets;
        count = settings.townCount < sets.size() ? sets[settings.townCount] : kDefaultTownCount;
    } else if (settings.gameMode == kCampaign) {
        count = kCampaignTownCount;
    }
    return std::min(count, static_cast<std::uint32_t>(rules.towns.size()));
}

// The workers every good starts with, over all towns; the citizen limits of some scenario towns.
std::uint64_t startProductionTarget(const Shared::DataMgr& rules, const Shared::NewGameSettings& settings,
                                    std::uint32_t towns, std::vector<std::int64_t>& citizenLimits)
{
    switch (settings.gameMode) {
    case kFreeGame:
    case kCampaign: {
        const auto& sizes = rules.gameRules.newGame.townSizes;
        // A size that is not listed and a size listed as 0 both lead to the fallback below.
        const std::uint64_t size = settings.townSize < sizes.size() ? sizes[settings.townSize] : 0;
        if (size != 0) {
            return size * towns / kTargetTowns;
        }
        // The fallback is a plain product of two rule values and, unlike the other branches, does
        // not scale with the number of towns.
        return std::uint64_t{rules.tradeSystem.startFactories} * rules.tradeSystem.workersPerBuilding[0];
    }
    case kScenarioCM01:
    case kScenarioCM03:
        // The division rounds down: 40 towns give 3000 * 40 / 76 = 1578 workers per good here, and
        // 4000 * 40 / 76 = 2105 in the branches below.
        return kSmallScenarioCitizens * towns / kTargetTowns;
    case kScenarioCM04:
        for (const auto& [site, limit] : kCM04Limits) {
            // Limits are keyed by site index; an entry for a site the rules do not have is
            // skipped, so nothing is written past the end.
            if (site < citizenLimits.size()) {
                citizenLimits[site] = limit;
            }
        }
        return kLargeScenarioCitizens * towns / kTargetTowns;
    default:
        return kLargeScenarioCitizens * towns / kTargetTowns;
    }
}

Database::Town* firstTownOfSite(const Database::World& world, std::uint32_t site)
{
    // Empty entries in the town list are skipped. A null result means that no town stands on the
    // site, and callers must test for it because the towns depend on the mode and the rules.
    for (const auto& town : world.towns()) {
        if (town && town->index == site) {
            return town.get();
        }
    }
    return nullptr;
}

// The rows of the production table as the world's marker index keeps them.
Database::RowTable productionRows(const std::vector<TownProduction>& production)
{
    Database::RowTable table;
    table.rows.reserve(production.size());
    for (const TownProduction& entry : production) {
        Database::RowTable::Row row;
        // Slot order is kept, and a row's position in the table is its site index.
        // createWorldEvents walks the rows by that index.
        std::copy(entry.begin(), entry.end(), row.keys.begin());
        table.rows.push_back(row);
    }
    return table;
}

// The difficulty's five price factors; a difficulty the rules do not list takes the first row.
std::array<float, Shared::PriceCurve::kFactors> priceFactorsOf(const Shared::DataMgr& rules, std::int32_t difficulty)
{
    const auto& curves = rules.goodsPrices.priceFactors;
    const std::size_t row =
        difficulty >= 0 && static_cast<std::size_t>(difficulty) < curves.size() ? static_cast<std::size_t>(difficulty) : 0;
    return curves[row].factors;
}

// A site index with its eight bits in reverse order: neighbouring sites fall far apart.
std::uint32_t reversedSiteBits(std::uint8_t site)
{
    std::uint32_t reversed = 0;
    // Bit 0 moves to bit 7, bit 1 to bit 6 and so on: site 1 gives 128, site 2 gives 64, site 3
    // gives 192. No two sites share a value, and the result stays within 0 to 255.
    for (std::uint32_t bit = 0; bit < 8; ++bit) {
        if ((site >> bit & 1u) != 0) {
            reversed |= 0x80u >> bit;
        }
    }
    return reversed;
}

} // namespace

void shuffleInts(std::vector<std::int32_t>& values, Core::MT19937& random)
{
    // Each position is swapped with one drawn from the whole list, itself included, at one
    // randomBelow call per entry. Changing the range or the direction would give another order for
    // the same generator state.
    const auto n = static_cast<std::uint32_t>(values.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        std::swap(values[i], values[Shared::randomBelow(random, n)]);
    }
}

void shuffleBytes(std::vector<std::uint8_t>& values, Core::MT19937& random)
{
    // Same walk as shuffleInts, on bytes. dealGroupProduction calls it again for each good, so
    // every shuffle starts from the order the previous one left.
    const auto n = static_cast<std::uint32_t>(values.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        std::swap(values[i], values[Shared::randomBelow(random, n)]);
    }
}

void assignTownProduction(const Shared::DataMgr& rules, Core::MT19937& random, std::uint32_t mode, bool fixed,
                          std::vector<TownProduction>& production)
{
    // The result is indexed by site and has one entry per site of the rules; a site that the
    // mode's start order leaves out keeps kNoGood in all slots after a random deal.
    const std::size_t sites = rules.towns.size();
    TownProduction none;
    none.fill(kNoGood);
    production.assign(sites, none);
    // The fixed table draws no random numbers. Slots the rules do not fill stay kNoGood.
    if (fixed) {
        for (std::size_t site = 0; site < sites; ++site) {
            const auto& goods = rules.towns[site].productionGoods;
            for (std::size_t slot = 0; slot < none.size() && slot < goods.size(); ++slot) {
                production[site][slot] = goodOrNone(goods[slot]);
            }
        }
        return;
    }
    std::vector<std::int32_t> regional;
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        if ((rules.tradeSystem.goodsFlags[good] & Shared::TradeSystemData::kGoodRegional) != 0) {
            regional.push_back(static_cast<std::int32_t>(good));
        }
    }
    shuffleInts(regional, random);
    std::array<std::vector<std::uint8_t>, kProductionGroups> groups;
    // The walk covers as many positions as there are sites, not the game's town count, so a listed
    // site gets its goods even if this game puts no town there.
    for (std::uint32_t k = 0; k < sites; ++k) {
        const std::uint8_t site = rules.startTown(mode, k);
        // A position without a valid site is dropped but still counts in k, so a group can hold
        // fewer than 16 sites.
        if (site < sites) {
            groups[std::min<std::size_t>(k / kTownsPerGroup, kProductionGroups - 1)].push_back(site);
        }
    }
    for (std::vector<std::uint8_t>& group : groups) {
        dealGroupProduction(rules, random, regional, group, production);
    }
}

void scheduleFirstElections(const Shared::DataMgr& rules, std::size_t siteCount, std::vector<std::uint32_t>& steps,
                            Core::MT19937& random, std::uint32_t startStep, std::uint32_t mode)
{
    steps.assign(siteCount, 0);
    for (std::size_t site = 0; site < siteCount; ++site) {
        // Every site draws once, even one whose date is replaced below, so the generator's state
        // afterwards does not depend on the mode.
        const std::uint32_t r = random.nextUInt32();
        // Each site has its own window of 12 days: site 3 falls on day 36 to 47 after the start.
        // Later sites wrap round at the end of the year.
        const auto day = static_cast<std::uint32_t>((12 * site) % GameDate::kDaysPerYear) + r % 12;
        // The last step of the day.
        steps[site] = (day * GameDate::kStepsPerDay + startStep) | (GameDate::kStepsPerDay - 1);
    }
    if (kScenarioSite >= siteCount) {
        return;
    }
    if (mode == kScenarioCM01) {
        steps[kScenarioSite] = kCM01ElectionStep;
    } else if (mode == kScenarioCM03) {
        // Without the mission's rules the town keeps the step drawn for it.
        if (const Shared::MissionData* mission = rules.missionByName(kCM03)) {
            // The product is formed in 64 bits and then capped at kNever, so a very long mission
            // cannot wrap round to an early date.
            const std::uint64_t step =
                (std::uint64_t{mission->missionDuration} + kCM03StartDay) * GameDate::kStepsPerDay;
            steps[kScenarioSite] = static_cast<std::uint32_t>(std::min<std::uint64_t>(step, Simulation::kNever));
        }
    }
}

void initTownMap(RuleContext& context, Database::Town& town)
{
    DbActionTownCreateTown::setUpTownMap(town, context.rules().townMaps);
}

Database::Town* createTown(RuleContext& context, Database::World& world, std::uint32_t site, std::uint32_t electionStep)
{
    const Shared::DataMgr& rules = context.rules();
    // Refused before anything is added, so a null result leaves the world unchanged and
    // createWorld goes on without a trader for that site.
    if (site >= rules.towns.size() || site >= Shared::DataMgr::kNoTown) {
        return nullptr;
    }
    const Shared::TownData& row = rules.towns[site];
    const auto town = Core::makeRef<Database::Town>();
    const auto market = Core::makeRef<Database::TradeContainer>();
    const auto data = Core::makeRef<Database::HideoutData>();
    town->initialize(&world, market.get(), static_cast<std::uint8_t>(site), static_cast<std::uint8_t>(row.region),
                     row.climate, data.get());
    town->setRankValue(row.townType);
    const std::array<std::pair<bool, std::uint32_t>, 5> flags = {{
        {(row.townFlags & Shared::TownData::kFlagRiver) != 0, Database::Town::kRiverTown},
        {(row.townFlags & Shared::TownData::kFlagImport) != 0, Database::Town::kImportTown},
        {(row.townFlags & Shared::TownData::kFlagNoHarbour) != 0, Database::Town::kNoHarbour},
        {!row.landNeighbours.isEmpty(), Database::Town::kLandNeighbours},
        {(row.townFlags & Shared::TownData::kFlagClosedWall) != 0, Database::Town::kClosedWall},
    }};
    // The flags must be set before the harbour test further down, which reads kNoHarbour back from
    // the town.
    for (const auto& [set, flag] : flags) {
        if (set) {
            town->addFlags(flag);
        }
    }
    initTownMap(context, *town);
    // From here on the world's town list keeps the town alive; the raw pointer returned at the end
    // depends on that once the local reference is gone.
    world.addTown(town.get());
    Shared::MapPoint cell{static_cast<std::uint16_t>(row.approachX), static_cast<std::uint16_t>(row.approachY)};
    if ((town->stickyFlags() & Database::Town::kNoHarbour) == 0) {
        // A harbour town whose approach point lies on land has the point moved in place to water.
        // A town without a harbour keeps the point given by the rules.
        if (const Shared::NavMap& nav = context.navMap(); !nav.isWater(cell)) {
            nav.findNearestWater(cell);
        }
    }
    town->mapNode.setPosition(cell.x, cell.y, cell);
    // The buildings go onto the map that initTownMap prepared, and the area updates come after
    // them so that they work on the finished start state.
    createTownStartBuildings(context, *town);
    updateTownAreas(*town);
    updateOccupiedArea(context, *town);
    const auto guild = Core::makeRef<Database::Guild>();
    guild->setTown(town.get());
    town->attachGuild(guild.get());
    town->setByteB(static_cast<std::uint8_t>(Shared::randomBelow(context.random(), kHousingCounterRange)));
    createTownStartEvents(context, *town, electionStep);
    return town.get();
}

void createTownStartEvents(RuleContext& context, Database::Town& town, std::uint32_t electionStep)
{
    Database::World* world = town.getWorld();
    // The events are stored in the data part, while names and time come from the world; if either
    // is missing, the town gets no events at all.
    if (!town.dataPart || world == nullptr) {
        return;
    }
    const auto election = Core::makeRef<Database::EventTownElection>();
    for (std::size_t i = 0; i < Database::EventTownElection::kCandidateCount; ++i) {
        Database::NameBytes name;
        // Each pick is counted at once in the world's counters, so the next candidate and later
        // towns turn to less used names.
        pickPersonName(world->nameUsage(), context.random(), name, town.region);
        election->candidates[i] = {name.firstName, name.familyName, name.region};
        election->candidateBytes[i] = static_cast<std::uint8_t>(pickProfession(world->nameUsage(), context.random()));
    }
    election->setDueTime(electionStep);
    town.dataPart->events.emplace_back(election.get());

    // The first step of the next day, spread over the day by the site.
    const auto upgrade = Core::makeRef<Database::EventTownUpgrade>();
    // Dividing and adding 1 moves on to the next day even when the time stands exactly at a day's
    // start. Site 1 is then due 128 + 68 = 196 steps into the count from that day's start, site 2
    // at 64 + 68 = 132.
    upgrade->setDueTime((world->worldTime() / GameDate::kStepsPerDay + 1) * GameDate::kStepsPerDay +
                        reversedSiteBits(town.index) + kUpgradeOffset);
    town.dataPart->events.emplace_back(upgrade.get());
}

void createWorldEvents(RuleContext&, Database::World& world)
{
    const std::uint32_t now = world.worldTime();
    const auto add = [&world](const auto& event, std::uint32_t due) {
        event->setDueTime(due);
        world.worldEvents().emplace_back(event.get());
    };
    add(Core::makeRef<Database::EventWorldElection>(), now + kWorldElectionDelay);
    add(Core::makeRef<Database::EventWorldWeather>(), now + kWeatherDelay);
    add(Core::makeRef<Database::EventWorldBunteKuh>(), now + kBunteKuhDelay);
    add(Core::makeRef<Database::EventWorldShipCreation>(), now + kShipCreationDelay);
    // Goods are looked up in the production rows by site, not in the world's towns. Each good
    // found in no row gets its own import event, all due on the same step.
    const Database::RowTable& production = world.markerIndex().townKeys();
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        bool produced = false;
        for (std::size_t site = 0; site < production.rows.size() && !produced; ++site) {
            produced = production.findInRow(site, good);
        }
        if (!produced) {
            const auto import = Core::makeRef<Database::EventWorldImport>();
            import->good = good;
            add(import, now + kImportDelay);
        }
    }
}

void pickPersonName(Database::NameUsage& names, Core::MT19937& random, Database::NameBytes& name, std::uint32_t region)
{
    // An unknown region leaves the name as the caller passed it, and nothing is drawn or counted.
    if (region >= names.regions.size()) {
        return;
    }
    Database::NameUsage::Region& counters = names.regions[region];
    // First name and family name are chosen independently, the first name's draw coming first. An
    // empty list gives index 0 and counts no use.
    const std::optional<std::size_t> first = leastUsed(counters.firstNames, random);
    const std::optional<std::size_t> family = leastUsed(counters.familyNames, random);
    name.region = static_cast<std::uint8_t>(region);
    name.firstName = 0;
    name.familyName = 0;
    if (first) {
        name.firstName = static_cast<std::uint8_t>(*first);
        countUse(counters.firstNames[*first]);
    }
    if (family) {
        name.familyName = static_cast<std::uint8_t>(*family);
        countUse(counters.familyNames[*family]);
    }
}

std::uint32_t pickProfession(Database::NameUsage& names, Core::MT19937& random)
{
    // Professions share one list of counters for all regions, unlike the person and convoy names.
    return takeLeastUsed(names.extra, random);
}

std::uint16_t pickConvoyName(const Database::Trader& trader, Database::NameUsage& names, Core::MT19937& random)
{
    constexpr std::uint16_t kNoName = 0xFFFF;
    // Other kinds of trader get no name here, and neither the counters nor the generator are
    // touched.
    if (trader.kind != Database::Trader::kComputerMerchant) {
        return kNoName;
    }
    const std::uint32_t region = trader.getHomeRegion();
    if (region >= names.regions.size()) {
        return kNoName;
    }
    std::vector<std::uint8_t>& counters = names.regions[region].convoyNames;
    const std::optional<std::size_t> index = leastUsed(counters, random);
    if (!index) {
        return kNoName;
    }
    // The use number runs on in 8 bits.
    const auto uses = static_cast<std::uint8_t>(counters[*index] + 1);
    counters[*index] = uses;
    // The high byte is the use number and the low byte the list index: entry 5 gives 0x0105 at its
    // first use and 0x0205 at its second. Unlike countUse, the counter wraps from 255 to 0, which
    // makes that entry least used again.
    return static_cast<std::uint16_t>(uses << 8 | *index);
}

void registerWorldIds(ServerData& server, bool flag)
{
    Database::World* world = server.simulation().world();
    if (world == nullptr) {
        return;
    }
    // A refusal leaves the translation empty; the callers that must know ask the translation.
    (void)server.translation().registerWorld(world, flag);
}

Core::RefPtr<Database::World> createWorld(RuleContext& context, std::uint32_t step,
                                          const Shared::NewGameSettings& settings)
{
    const Shared::DataMgr& rules = context.rules();
    Core::MT19937& random = context.random();
    const std::uint32_t mode = settings.gameMode;
    const auto siteCount = static_cast<std::uint32_t>(rules.towns.size());

    const auto held = Core::makeRef<Database::World>();
    Database::World& world = *held;
    std::vector<TownProduction> production;
    // This makes the first random draws of the new world, and its rows are needed by
    // initializeSettings below.
    assignTownProduction(rules, random, mode, settings.randomProduction == 0, production);

    const auto factors = priceFactorsOf(rules, settings.difficulty);
    // The factors are kept as the raw bits of the floats, so a reader must cast the bits back
    // rather than convert the number.
    Database::TownMarkerIndex::FiveValues factorBits{};
    std::transform(factors.begin(), factors.end(), factorBits.begin(),
                   [](float factor) { return std::bit_cast<std::uint32_t>(factor); });
    // A negative difficulty counts as the easiest.
    const auto difficulty = static_cast<std::uint32_t>(std::max(settings.difficulty, 0));
    world.initializeSettings(productionRows(production), factorBits, difficulty, static_cast<std::uint8_t>(mode),
                             settings.activity, settings.randomProduction == 1);
    world.setDefaultPriceCurve(factors);

    // The time must be set before the towns are created, because createTownStartEvents computes
    // the upgrade check from it.
    world.setWorldTime(step);
    world.setValueE(step + kShipDemandDelay);
    // The monthly ship demand alternates its kind; the first month after creation takes the second.
    world.setFlagF(static_cast<std::uint8_t>(world.flagF() ^ 1u));

    // The name counters must have their sizes before the first town, whose election candidates are
    // picked from them.
    sizeNameUsage(context.names(), world);
    const std::uint32_t townCount = townCountOf(rules, settings);
    world.statistics().reset(siteCount, step);
    std::vector<std::uint32_t> electionSteps;
    scheduleFirstElections(rules, siteCount, electionSteps, random, step, mode);

    std::uint32_t towns = 0;
    for (std::uint32_t k = 0; k < townCount; ++k) {
        const std::uint8_t site = rules.startTown(mode, k);
        if (site == Shared::DataMgr::kNoTown) {
            continue;
        }
        // Only positions that name a site are counted, so the production target scales with these
        // rather than with townCount.
        ++towns;
        const std::uint32_t election = site < electionSteps.size() ? electionSteps[site] : Simulation::kNever;
        if (Database::Town* town = createTown(context, world, site, election)) {
            createTownTrader(context, *town);
        }
    }
    // The regions come after all the towns, since a region's merchant needs a home town and an
    // office in every town of the region.
    for (std::uint32_t region = 0; region < kRegionCount; ++region) {
        createRegionTrader(context, world, region);
        createRegionSovereign(context, world, region);
    }
    createExpeditionPorts(context, world);
    initResearch(context, world);

    std::vector<std::int64_t> citizenLimits(siteCount, kNoCitizenLimit);
    const std::uint64_t target = startProductionTarget(rules, settings, towns, citizenLimits);
    // These steps build on each other: the businesses set how many workers there are, the housing
    // takes in those workers and checks the population, the merchants then move to the most
    // populous towns, and the convoys follow once the homes are settled.
    createInitialBusinesses(context, world, target, citizenLimits);
    createInitialHousing(context, world);
    settleRegionTraders(context, world);
    createInitialConvoys(context, world);
    setInitialStocks(context, world);

    if (mode == kScenarioCM01) {
        if (Database::Town* town = firstTownOfSite(world, kScenarioSite)) {
            developScenarioTown(context, *town);
        }
    } else if (mode == kScenarioCM04) {
        for (std::uint32_t site = 0; site < kLessVisitedSites; ++site) {
            if (Database::Town* town = firstTownOfSite(world, site)) {
                town->addFlags(kLessVisitedFlag);
            }
        }
    }
    createWorldEvents(context, world);
    return held;
}

void addMissingTownSites(RuleContext& context, Database::World& world)
{
    const Shared::DataMgr& rules = context.rules();
    const auto siteCount = static_cast<std::uint32_t>(rules.towns.size());
    Database::TownMarkerIndex& index = world.markerIndex();
    if (index.townKeys().rows.size() < siteCount) {
        std::vector<TownProduction> production;
        // With the fixed table chosen, the generator is not used and the mode passed has no
        // influence on the rows.
        assignTownProduction(rules, context.random(), world.campaignStage(), true, production);
        index.grow(productionRows(production), siteCount);
    }
    std::vector<Database::StatisticsPeriod>& periods = world.statistics().periods;
    // A list that already has siteCount entries is left alone, while a shorter one grows to
    // siteCount + 1. With 40 sites, 39 entries become 41 and 40 stay 40; the existing entries are
    // kept.
    if (periods.size() < siteCount) {
        periods.resize(std::size_t{siteCount} + 1);
    }
}

} // namespace Server::DbAccess
