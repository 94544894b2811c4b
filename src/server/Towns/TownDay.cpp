/*
 * Runs one day in the life of a town. updateTownDaily calls the steps in a fixed order, and they
 * pass results on through the town: the stock thresholds yield a base quality of life, consumption
 * sets or clears the famine flag, and the mood step reads both. The market's stock and citizen
 * count feed the demand, the famine score and the taxes alike. Steps that need a market or a world
 * do nothing, or only part of their work, for a town without one. Random draws, clamped sums and
 * messages to the clients go through the server's rule context.
 */
#include "server/Towns/TownDay.h"

#include "core/Report.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/ShipYard.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/ServerMessages.h"
#include "server/Towns/BuildingSites.h"
#include "server/Towns/OfficeProduction.h"
#include "server/Towns/TownPopulation.h"
#include "server/Towns/TownProjects.h"
#include "server/Towns/TownRules.h"
#include "server/Trade/TraderRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/TownValues.h"
#include "shared/DbAction/Captain/DbActionDeleteCaptain.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::GameDate;
using Database::kGoodCount;
using Shared::TradeSystemData;
namespace BuildingType = Database::BuildingType;

constexpr std::uint32_t kRawAmountShift = 6; // raw amounts are 64ths
// The demand is counted in tenths of a unit.
constexpr std::uint64_t kTenths = 10;

// The quality of life the supply of each class of goods can give at most.
constexpr float kBasicShare = 38.0f;
constexpr float kRegionalShare = 32.0f;
constexpr float kRefinedShare = 14.0f;
constexpr float kImportShare = 40.0f;
// Above this, well supplied towns enjoy their imports too.
constexpr float kImportThreshold = 70.0f;
// The points one good gives when its stock reaches its first threshold. Seven fully stocked basic
// goods at full weight would give 42, more than the class cap of 38, so a single shortage can go
// unnoticed.
constexpr float kSupplyFull = 6.0f;
constexpr float kImportFull = 5.0f;
// Small towns are content with less: each citizen short of 800 adds a twentieth.
constexpr std::uint32_t kSmallTown = 800;
constexpr float kSmallTownBonus = 0.05f;

using Demand = std::array<std::uint64_t, kGoodCount>;

// Caps instead of wrapping: a threshold beyond 32 bits would otherwise come out small or even 0,
// and refreshStockThresholds divides by the first one.
std::uint32_t saturated(std::uint64_t value)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, UINT32_MAX));
}

// What the citizens eat and the town's own businesses use up, in tenths of units per day.
Demand dailyDemand(const TradeSystemData& trade, const Database::Town& town, const Database::TradeContainer& market)
{
    Demand demand = {};
    const std::uint64_t citizens = market.countValue();
    for (std::size_t good = 0; good < kGoodCount; ++good) {
        // Consumption is in hundredths of a unit per citizen, so dividing by 10 leaves tenths.
        // With 2000 citizens and a consumption of 5 this gives 1000 tenths, the same 100 units
        // consumeTownGoods takes in a day.
        demand[good] = citizens * trade.consumption[good] / kTenths;
    }
    for (std::uint32_t product = 0; product < kGoodCount; ++product) {
        const std::uint64_t workers = market.countB(product);
        if (workers == 0) {
            continue;
        }
        const std::uint64_t output = workers * trade.productionPerWorker[product];
        for (std::size_t slot = 0; slot < TradeSystemData::kRawSlots; ++slot) {
            const std::uint8_t raw = trade.rawGoods[product][slot];
            if (raw >= kGoodCount) {
                // The first slot without a valid good ends the list of raw goods; later slots are
                // not looked at.
                break;
            }
            // Rounded down to whole units before it is turned into tenths, so a use below one unit
            // vanishes. An output of 240 with a raw amount of 32 uses 240 * 32 / 64 = 120 units,
            // booked as 1200 tenths.
            const std::uint64_t used = (output * trade.rawAmounts[product][slot]) >> kRawAmountShift;
            if (used != 0) {
                demand[raw] += kTenths * used;
            }
        }
    }
    // The wall's material still missing, as one tenth of it a day.
    const std::uint32_t workLeft = town.wallWork();
    const std::uint32_t material = town.wallMaterial();
    // The comparison guards the unsigned subtraction below. The division then drops the remainder:
    // 57 missing count as 5, and fewer than 10 ask for nothing.
    if (workLeft != 0 && material < workLeft) {
        const std::uint64_t days = (workLeft - material) / 10;
        const Shared::CostRecord* wall = trade.constructionCost(BuildingType::kDefenseWall);
        if (days != 0 && wall != nullptr) {
            for (std::size_t slot = 0; slot < wall->goods.size(); ++slot) {
                if (wall->goods[slot] < kGoodCount) {
                    demand[wall->goods[slot]] += days * wall->amounts[slot];
                }
            }
        }
    }
    return demand;
}

// The goods the town's construction sites still wait for.
Demand constructionNeeds(const Database::Town& town)
{
    // These are full amounts, not tenths per day. The caller adds them to the shipyard's needs and
    // compares the sum with the stock directly, without the conversion to barrels.
    Demand needs = {};
    for (const auto& site : town.constructions) {
        if (!site) {
            continue;
        }
        for (std::size_t slot = 0; slot < Database::BuildingConstruction::kSlotCount; ++slot) {
            if (site->slotGood()[slot] < kGoodCount) {
                needs[site->slotGood()[slot]] += site->slotAmount()[slot];
            }
        }
    }
    return needs;
}

// How much of the imports and basic goods counts at the world's difficulty.
float supplyWeight(const Database::World* world)
{
    // A town outside a world is treated like one at the easiest level.
    if (world == nullptr) {
        return 1.0f;
    }
    switch (world->difficulty()) {
    case 0:
        return 1.0f;
    case 1:
        return 0.9f;
    default:
        return 0.8f;
    }
}

// One running sum per class of goods. The sums may pass their class limits while the goods are
// gone through; the limits apply only once all goods are in.
struct SupplySums {
    float basic = 0.0f;
    float regional = 0.0f;
    float refined = 0.0f;
    float imports = 0.0f;
};

} // namespace

// Sets four rising thresholds per good and derives the base quality of life from how far the stock
// fills the first one. The quality is stored in the town, where updateTownMood picks it up and
// adds buildings and taxes, so this has to run before it on the same day.
void refreshStockThresholds(RuleContext& context, Database::Town& town)
{
    Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return;
    }
    const TradeSystemData& trade = context.rules().tradeSystem;
    const std::uint64_t barrel = trade.barrelSize;
    if (barrel == 0) {
        // The work goes on after the report: with daily amounts of 0 the thresholds rest on the
        // basic need and the missing building goods alone.
        CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::refreshStockThresholds",
                    "The barrel size (\"1Fass\") is 0 in the rules: the daily amounts count as 0");
    }
    const auto inBarrels = [barrel](std::uint64_t amount) { return barrel != 0 ? amount / barrel : 0; };

    const Demand demand = dailyDemand(trade, town, *market);
    const Demand building = constructionNeeds(town);
    const Database::ShipYard* yard = town.shipYard.get();
    const float weight = supplyWeight(town.getWorld());
    SupplySums sums;

    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        market->markGoodChanged(good);
        // A town with a shipyard has its own table of basic needs, on top of the goods the yard
        // itself asks for further down.
        const std::uint64_t basicNeed = yard != nullptr ? trade.basicNeedShipyard[good] : trade.basicNeedNormal[good];
        const std::uint64_t daily = inBarrels(demand[good]);
        // The division by ten drops the fraction, so 37 tenths are stored as 3, and the 16-bit
        // field is capped rather than wrapped.
        market->setValueC(good, static_cast<std::uint16_t>(std::min<std::uint64_t>(daily / kTenths, UINT16_MAX)));
        const std::uint64_t perWorker = trade.productionPerWorker[good];
        const std::uint64_t ownOutput = market->countB(good) * perWorker * kTenths;
        // One and a half times the part of the demand the town's own output covers. Output beyond
        // the demand does not count: with an output of 100, a demand of 80 and a barrel size of 1
        // this is 80 * 3 / 2 = 120.
        const std::uint64_t madeHere = inBarrels(std::min(ownOutput, demand[good]) * 3) >> 1;
        const std::uint64_t madeAll = inBarrels(market->countA(good) * perWorker * kTenths);
        const std::uint64_t wanted = (yard != nullptr ? yard->neededGoods(good) : 0) + building[good];
        const std::uint64_t stock = market->amount(good);
        // What sites and shipyard want beyond the present stock. The test keeps the unsigned
        // difference from wrapping when there is more than enough.
        const std::uint64_t missing = wanted > stock ? wanted - stock : 0;
        const std::uint64_t usual = basicNeed + 3 * daily;
        // Never below 1, even if local output covers the usual need. The first threshold is
        // therefore at least 1 and can be divided by below.
        const std::uint64_t base = usual > madeHere ? usual - madeHere : 1;
        // Each threshold builds on the one before, so they never fall. With a basic need of 20,
        // daily 10, madeHere 15, missing 5 and madeAll 8, the base is 20 + 30 - 15 = 35 and the
        // thresholds are 40, 50, 66 and 76.
        const std::uint64_t t0 = missing + base;
        const std::uint64_t t1 = t0 + daily;
        const std::uint64_t t2 = t1 + 2 * madeAll;
        const std::uint64_t t3 = t2 + daily;
        const Database::TradeContainer::Thresholds thresholds = {saturated(t0), saturated(t1), saturated(t2),
                                                                 saturated(t3)};
        market->setStockThresholds(good, thresholds);

        const float amount = static_cast<float>(market->amount(good));
        const float first = static_cast<float>(thresholds[0]);
        const std::uint8_t flags = trade.goodsFlags[good];
        // A good counts in the first class whose flag it carries, and as a basic good if it has
        // none of the three. Half the first threshold in stock gives half the points, and more
        // than the threshold gives no extra. Because missing building goods raise that threshold,
        // large sites also lower the supply score.
        if ((flags & TradeSystemData::kGoodRegional) != 0) {
            sums.regional += std::min(kSupplyFull * amount / first, kSupplyFull);
        } else if ((flags & TradeSystemData::kGoodRefined) != 0) {
            sums.refined += std::min(kSupplyFull * amount / first, kSupplyFull);
        } else if ((flags & TradeSystemData::kGoodImport) != 0) {
            sums.imports += std::min(kImportFull * amount / first, kImportFull) * weight;
        } else {
            sums.basic += std::min(kSupplyFull * amount / first, kSupplyFull) * weight;
        }
    }

    // The three classes reach 38 + 32 + 14 = 84 at most. Imports therefore count only when more
    // than 70 of these 84 are reached, and cannot make up for missing everyday goods.
    float quality = std::min(sums.basic, kBasicShare) + std::min(sums.regional, kRegionalShare) +
                    std::min(sums.refined, kRefinedShare);
    if (quality > kImportThreshold) {
        quality += std::min(sums.imports, kImportShare);
    }
    const std::uint32_t citizens = market->countValue();
    if (citizens < kSmallTown) {
        // A town of 500 citizens gains 300 * 0.05 = 15 points. The result may lie above 100 here;
        // updateTownMood limits it later.
        quality += static_cast<float>(kSmallTown - citizens) * kSmallTownBonus;
    }
    town.setActElq(quality);
}

namespace {

using Database::Town;
using Database::TownStatus;

// ---- Weather ----

constexpr std::uint8_t kSummer = 1;
constexpr std::uint8_t kAutumn = 2;
constexpr std::uint8_t kWinter = 3;
constexpr std::uint8_t kLastFairWeather = 2; // drought and the two kinds of sun
constexpr std::uint8_t kWeatherRain = 5;
// A spell of the same kind comes again only after 60 days, and only while the season has ten
// days to run; it lasts 10 to 20 days, never past the season's end.
constexpr std::uint32_t kSpellGap = 60 * GameDate::kStepsPerDay;
constexpr std::uint32_t kSeasonLeft = 10 * GameDate::kStepsPerDay;
constexpr std::uint32_t kSpellDays = 10;
// An exclusive bound: the draw gives 0 to 10 extra days.
constexpr std::uint32_t kSpellExtraDays = 11;
// Draws run from 0 to 1000 and have to fall below the zone's chance, so a chance of 0 never lets a
// spell begin.
constexpr std::uint32_t kChanceScale = 1001; // the zones' chances are per mille
constexpr std::uint8_t kChronicleSnowstorm = 19;

// ---- Consumption and famine ----

constexpr std::uint32_t kCrisisFlag = Town::kStatusRecover;
constexpr std::uint32_t kSiegeFlag = Town::kStatusBattle;
constexpr std::array<std::uint32_t, 2> kPlagueGoods = {10, 13}; // cloth, clothes
constexpr std::array<std::uint32_t, 4> kFoodGoods = {2, 12, 14, 17}; // grain, stockfish, cheese, meat
constexpr std::array<std::uint32_t, 2> kFireGoods = {0, 1}; // wood, bricks
constexpr std::uint64_t kPercentOfPerMille = 10000; // consumption is in hundredths, the share in percent
constexpr std::uint64_t kConsumptionScale = 100;
// The supply counter shares its byte with three upper bits, which consumeTownGoods leaves as they
// are. Its maximum of 25 fits into the lower five.
constexpr std::uint8_t kSupplyCountMask = 0x1F;
constexpr std::uint8_t kSupplyCountMax = 25;
constexpr std::uint8_t kSupplyCountFall = 2;
// Each of the four food goods that runs out adds one to this start, so the day's score goes from
// -2 with all food left, over 0 with two gone, to 2 with none left.
constexpr int kShortageStart = -2;
// Hamlets never starve: their counter falls by ten a day.
constexpr std::uint32_t kHamlet = 300;
constexpr int kHamletScore = -10;
constexpr std::uint16_t kMarkerFamine = 0x10;
constexpr std::uint8_t kChronicleFamine = 20;

// ---- Mood ----

constexpr float kChurchPerLevel = 3.0f;
constexpr float kHospitalBonus = 5.0f;
constexpr float kSchoolBonus = 5.0f;
constexpr std::uint32_t kCitizensPerChapel = 25000;
constexpr std::uint32_t kChapelMost = 5;
constexpr float kBusyBonus = 3.0f;
// Without a mayor's balance the town expects what a tax rate of 1 would give.
constexpr float kExpectationPerRate = 10.0f;
constexpr float kCrisisEnds = 60.0f;
constexpr std::uint8_t kCrisisMood = 59;
constexpr float kQualityMost = 100.0f;
constexpr std::uint8_t kMoodMost = 100;
constexpr float kMoodSlump = -20.0f;
constexpr std::uint32_t kMarkerDays = 50 * GameDate::kStepsPerDay;
constexpr std::uint8_t kMarkerMoodMargin = 10;

// ---- Treasury ----

constexpr std::uint32_t kWages = 0;
constexpr std::uint32_t kBusinesses = 1;
constexpr std::uint32_t kDefence = 2;
constexpr std::uint32_t kWallUpkeep = 3;
constexpr std::uint32_t kTowerUpkeep = 4;
constexpr std::int64_t kBusinessTax = 10;
constexpr std::int64_t kTowerCost = 100;
// Without a mayor the town takes 3/40 of a coin per citizen a day, an eighth under a town merchant.
constexpr std::uint64_t kPlainTaxShare = 3;
constexpr std::uint64_t kPlainTaxDivisor = 40;
constexpr std::uint64_t kMerchantTaxDivisor = 8;

// ---- Captains ----

constexpr std::uint32_t kCaptainPatience = 7 * GameDate::kStepsPerDay;


// Gives 0 to range - 1; the range must not be 0. Each call moves the shared random sequence on by
// one.
std::uint32_t draw(RuleContext& context, std::uint32_t range) { return context.random().nextUInt32() % range; }

// Strictly more than the gap ago; a step still to come is not ago at all.
bool longerAgo(std::uint32_t now, std::uint32_t then, std::uint32_t gap) { return now >= then && now - then > gap; }

bool isFairWeather(std::uint8_t type) { return type <= kLastFairWeather; }

bool hasFlag(const Town& town, std::uint32_t flag) { return (town.status.flagWord & flag) != 0; }

// Level 3 is reached only in a crisis, and the other levels follow the mood in steps: 20 or less
// is 0, 61 to 80 is 4, above 90 is 6.
std::uint32_t contentmentOf(std::uint8_t mood, bool crisis)
{
    if (mood <= 20) {
        return 0;
    }
    if (mood <= 40) {
        return 1;
    }
    if (mood <= 60) {
        return crisis ? 3 : 2;
    }
    if (mood <= 80) {
        return 4;
    }
    return mood <= 90 ? 5 : 6;
}

// The most a town of this size can be content.
std::uint8_t moodCap(std::uint32_t citizens)
{
    // Together with contentmentOf this keeps towns below 2000 citizens at level 4 and those below
    // 4000 at level 5; only larger ones can reach 6.
    if (citizens < 2000) {
        return 80;
    }
    return citizens < 4000 ? 90 : 100;
}

// One day's entry of a block of the mayor's accounts replaces the entry of the same day ten days
// ago. Income raises the balance, costs lower it; the upkeep blocks keep their sums at 0 or above
// when the old entry goes.
void bookEntry(Database::MayorBalance& balance, std::uint32_t block, std::int64_t amount, bool income, bool floorSum)
{
    Database::MayorBalance::Category entries = balance.category(block);
    const std::int32_t entry = clampMoney(amount);
    // The balance's period is the slot of the current day and still holds the old entry. With an
    // old entry of 30, a new one of 50 and a sum of 200, the sum becomes 170 and then 220.
    const std::int32_t old = entries[balance.period()];
    std::int64_t sum = static_cast<std::int64_t>(entries[Database::MayorBalance::kSum]) - old;
    if (floorSum) {
        sum = std::max<std::int64_t>(sum, 0);
    }
    entries[balance.period()] = entry;
    entries[Database::MayorBalance::kSum] = clampMoney(sum + entry);
    balance.setCategory(block, entries);
    // The total already contains the old entry, so it moves only by the difference: replacing 30
    // by 50 raises it by 20 for income and lowers it by 20 for a cost.
    const std::int64_t difference = static_cast<std::int64_t>(entry) - old;
    balance.setTotal(clampMoney(balance.total() + (income ? difference : -difference)));
}

// The points of the town's wall, part by part.
std::int64_t wallPoints(const Town& town)
{
    // The count is booked unchanged as the wall's daily upkeep, one coin per point. Parts without
    // a present segment cost nothing.
    std::int64_t points = 0;
    const Database::TownMap& roads = town.map.roads();
    for (const auto& part : roads.slotTableA()) {
        if (const Database::RoadSegment* wall = roads.presentSegment(part[0])) {
            points += static_cast<std::int64_t>(wall->points().size());
        }
    }
    return points;
}

} // namespace

// At most one spell can begin per call, chosen by the season in byteA, and valueB holds the step
// at which that season ends. The random draw comes last in each condition, so the random sequence
// moves on only when a spell is possible at all; reordering the tests would change every later
// draw.
void checkWeatherExtremes(RuleContext& context, Town& town)
{
    Database::World* world = town.getWorld();
    if (world == nullptr) {
        return;
    }
    const Shared::GameRulesData& rules = context.rules().gameRules;
    const TownStatus& status = town.status;
    const std::uint32_t now = world->worldTime();
    // A zone number beyond the table uses the chances of the last zone.
    const std::size_t zone = std::min<std::size_t>(town.zone, Shared::GameRulesData::kZones - 1);
    const std::uint32_t seasonEnd = status.valueB;
    // The first test protects the unsigned subtraction once the season's end has passed. Exactly
    // ten days left are not enough.
    const bool seasonRunsOn = seasonEnd > now && seasonEnd - now > kSeasonLeft;
    // Draws a random number on each call, so it is called only once a spell is certain. A draw of
    // 4 means 14 days, cut to 12 if the season ends by then; the 64-bit sum cannot wrap before it
    // is compared.
    const auto spellEnd = [&] {
        const std::uint64_t end =
            now + static_cast<std::uint64_t>(kSpellDays + draw(context, kSpellExtraDays)) * GameDate::kStepsPerDay;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(seasonEnd, end));
    };
    switch (status.byteA) {
    case kSummer:
        if (isFairWeather(status.statusType) && isFairWeather(status.previousType) &&
            longerAgo(now, status.slotType0, kSpellGap) && seasonRunsOn &&
            draw(context, kChanceScale) < rules.zoneDrought[zone]) {
            setTownWeather(context, town, kWeatherDrought, spellEnd());
        }
        break;
    case kAutumn:
        if (seasonRunsOn && status.statusType == kWeatherRain && status.previousType == kWeatherRain &&
            longerAgo(now, status.slotType6, kSpellGap) && draw(context, kChanceScale) < rules.zoneStorm[zone]) {
            setTownWeather(context, town, kWeatherStormy, spellEnd());
        }
        break;
    case kWinter:
        // The snowstorm never comes at difficulty 0, and needs wintry weather both now and before.
        if (world->difficulty() != 0 && status.previousType >= kWeatherIceSun && status.statusType >= kWeatherIceSun &&
            status.statusType <= kWeatherSnow && longerAgo(now, status.slotType10, kSpellGap) && seasonRunsOn &&
            draw(context, kChanceScale) < rules.zoneIce[zone]) {
            const std::uint32_t until = spellEnd();
            writeChronicle(context, world, kChronicleSnowstorm, 0, 0, town.index);
            town.setStatusType(kWeatherSnowstorm, until);
        }
        break;
    default:
        break;
    }
}

// Emergency use goes first and lowers the stock the ordinary consumption then finds, so a plague,
// rats or a fire can bring on a shortage. Only the ordinary round moves the supply counters and
// the famine score.
void consumeTownGoods(ServerData& server, Town& town)
{
    Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return;
    }
    const TradeSystemData& trade = server.rules().tradeSystem;
    const Shared::GameRulesData& rules = server.rules().gameRules;
    const std::uint16_t barrel = trade.barrelSize;
    if (barrel == 0) {
        CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::consumeTownGoods",
                    "The barrel size (\"1Fass\") is 0 in the rules: the town consumes nothing");
    }
    // What is left of the good once the amount (in parts of a unit) is eaten.
    const auto consume = [&](std::uint64_t amount, std::uint32_t good) {
        // Nothing can be taken without a barrel size, but the answer still tells whether the good
        // is there, so counters and famine keep working.
        if (barrel == 0) {
            return market->amount(good) != 0;
        }
        // Stays 0xFFFF, the largest possible barrel size, below the 32-bit limit.
        constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max() - 0xFFFFu;
        return market->consume(static_cast<std::uint32_t>(std::min(amount, kMost)), good, barrel);
    };
    const std::uint64_t citizens = market->countValue();
    const auto emergency = [&](std::uint32_t flag, const auto& goods, std::uint8_t percent) {
        if (!hasFlag(town, flag)) {
            return;
        }
        for (const std::uint32_t good : goods) {
            // The percentage is taken of the normal consumption and comes on top of it. With a
            // consumption of 5, 2000 citizens and 50 percent, 5 * 2000 * 50 / 10000 = 50 units go
            // in addition to the usual 100.
            consume(trade.consumption[good] * citizens * percent / kPercentOfPerMille, good);
        }
    };
    emergency(TownStatus::kPlagueFlag, kPlagueGoods, rules.plagueConsumption);
    emergency(Town::kStatusRats, kFoodGoods, rules.ratConsumption);
    emergency(Town::kStatusFire, kFireGoods, rules.fireConsumption);

    int score = kShortageStart;
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        const bool left = consume(trade.consumption[good] * citizens / kConsumptionScale, good);
        std::uint8_t& counter = town.status.twentyBytes[good];
        auto count = static_cast<std::uint8_t>(counter & kSupplyCountMask);
        if (left) {
            count = std::min<std::uint8_t>(static_cast<std::uint8_t>(count + 1), kSupplyCountMax);
        } else {
            // Supply is lost twice as fast as it is gained: 7 falls to 5, and 1 or 2 fall to 0
            // without wrapping.
            count = count <= kSupplyCountFall ? 0 : static_cast<std::uint8_t>(count - kSupplyCountFall);
            if (std::find(kFoodGoods.begin(), kFoodGoods.end(), good) != kFoodGoods.end()) {
                ++score;
            }
        }
        counter = static_cast<std::uint8_t>((counter & ~kSupplyCountMask) | count);
    }
    // Replaces the score counted above, whatever food ran out; the supply counters keep their
    // changes.
    if (citizens < kHamlet) {
        score = kHamletScore;
    }

    Database::World* world = town.getWorld();
    if (world == nullptr) {
        return;
    }
    // Read before addPressure, which can change the flag. The marker follows the famine in both
    // directions, while chronicle and message come only on the day it begins.
    const bool famineBefore = hasFlag(town, TownStatus::kPressureFlag);
    if (!town.addPressure(static_cast<std::int8_t>(score), world->worldTime())) {
        return;
    }
    const bool famine = hasFlag(town, TownStatus::kPressureFlag);
    world->markerIndex().setBit(town.index, kMarkerFamine, famine);
    if (famine && !famineBefore) {
        writeChronicle(server.context(), world, kChronicleFamine, 0, 0, town.index);
        post(server, new ObjectMessage<Town>(MessageCode::TownFamine, &town));
    }
}

// Turns the base quality into the final one by adding buildings, the tax expectation and any
// crisis, then lets the mood follow slowly. Mood and contentment are written only when they
// change, which keeps the clients from getting a message every day.
void updateTownMood(ServerData& server, Town& town)
{
    const Database::TradeContainer* market = town.market();
    const std::uint32_t citizens = market != nullptr ? market->countValue() : 0;
    float quality = town.actElq();

    std::uint32_t production = 0;
    std::uint32_t active = 0;
    std::uint32_t chapels = 0;
    const Database::Building* church = nullptr;
    bool hospital = false;
    bool school = false;
    for (const auto& building : town.buildings) {
        if (!building) {
            continue;
        }
        const std::uint8_t type = building->type;
        if (type <= BuildingType::kLastProduction) {
            ++production;
            // Counts the production buildings on a street. The bonus below needs more than half of
            // them there: 3 of 5 earn it, 2 of 4 do not, and a town without any gets none.
            active += building->onStreet() != 0 ? 1 : 0;
        } else if (type == BuildingType::kTownChurch && church == nullptr) {
            church = building.get();
        } else if (type == BuildingType::kTownHospital) {
            hospital = true;
        } else if (type == BuildingType::kTownSchool) {
            school = true;
        } else if (type == BuildingType::kTownChapel) {
            ++chapels;
        }
    }
    if (church != nullptr) {
        quality += kChurchPerLevel * static_cast<float>(Shared::DbAccess::TownValues::level(*church));
    }
    if (hospital) {
        quality += kHospitalBonus;
    }
    if (school) {
        quality += kSchoolBonus;
    }
    if (chapels != 0) {
        // A town with chapels and nobody in it is as well served as it can be.
        const std::uint64_t share =
            citizens != 0 ? static_cast<std::uint64_t>(chapels) * kCitizensPerChapel / citizens : kChapelMost;
        // One chapel gives the full 5 points up to 5000 citizens; at 10000 it gives 25000 / 10000
        // = 2, rounded down.
        quality += static_cast<float>(std::min<std::uint64_t>(share, kChapelMost));
    }
    if (production < 2 * active) {
        quality += kBusyBonus;
    }

    const float expected =
        town.mayorBalance ? kExpectationPerRate * static_cast<float>(town.mayorBalance->rate()) : kExpectationPerRate;
    // Higher taxes raise what the people expect. At a rate of 6 they expect 60: a quality of 70
    // gains 2, 60 stays as it is, 50 loses 5 and 40 loses 10.
    if (quality > 1.1f * expected) {
        quality += 2.0f;
    } else if (quality > 0.9f * expected) {
    } else if (quality > 0.7f * expected) {
        quality -= 5.0f;
    } else {
        quality -= 10.0f;
    }

    if (hasFlag(town, kSiegeFlag) || hasFlag(town, TownStatus::kPressureFlag) ||
        hasFlag(town, TownStatus::kPlagueFlag)) {
        // Siege, famine or plague cap the quality whatever the buildings add, and the mood drops
        // to 59 at once instead of by the daily steps below.
        quality = std::min(quality, server.rules().gameRules.eventElq);
        if (town.actAlq() > kCrisisMood) {
            town.setPercentValue(kCrisisMood);
        }
        town.setRecover(true);
    }
    if (quality > kQualityMost) {
        quality = kQualityMost;
    } else if (quality < 0.0f) {
        quality = 0.0f;
    } else if (quality >= kCrisisEnds) {
        // The recovery outlasts its cause: after the siege, famine or plague is gone, the flag
        // stays on while the quality is below 60.
        town.setRecover(false);
    }
    // In a town with a market the next day's refreshStockThresholds replaces this value with a
    // fresh base, so the bonuses do not pile up from day to day.
    town.setActElq(quality);

    std::uint8_t mood = town.actAlq();
    const float diff = quality - static_cast<float>(mood);
    // The mood rises by one a day at most and falls by one, or by two when the quality lies 20 or
    // more below it. A mood of 55 with a quality of 30 becomes 53; with a quality of 72 it becomes
    // 56.
    if (diff >= 1.0f) {
        mood = std::min<std::uint8_t>(static_cast<std::uint8_t>(mood + 1), kMoodMost);
    } else if (diff < -1.0f) {
        const std::uint8_t fall = diff <= kMoodSlump ? 2 : 1;
        mood = mood > fall ? static_cast<std::uint8_t>(mood - fall) : 0;
    }
    // The cap takes effect at once: a mood of 95 drops to 90 on the day the town has fewer than
    // 4000 citizens.
    mood = std::min(mood, moodCap(citizens));
    if (mood != town.actAlq()) {
        town.setPercentValue(mood);
    }

    // The crisis flag is read after the changes above, so a crisis that begins or ends today
    // already counts.
    const std::uint32_t level = contentmentOf(mood, hasFlag(town, kCrisisFlag));
    if (level != town.wealth()) {
        town.setWealth(level);
        post(server, new ObjectMessage<Town>(MessageCode::TownContentment, &town));
    }

    // The marker goes after more than 50 days, without a world, or once the mood has fallen at
    // least 10 below the value kept with it: kept at 70, it ends at 60.
    if (town.status.tripleValue > 0) {
        const Database::World* world = town.getWorld();
        if (world == nullptr || longerAgo(world->worldTime(), town.status.tripleTime, kMarkerDays) ||
            mood + kMarkerMoodMargin <= town.status.tripleByte) {
            town.setStatusValues(0);
        }
    }
}

void bookTownTreasuryDaily(RuleContext& context, Town& town)
{
    const Database::TradeContainer* market = town.market();
    if (market == nullptr) {
        return;
    }
    std::int64_t net = 0;
    if (Database::MayorBalance* balance = town.mayorBalance.get()) {
        std::int64_t workers = 0;
        for (std::uint32_t good = 0; good < kGoodCount; ++good) {
            workers += market->countA(good);
        }
        std::int64_t businesses = 0;
        std::int64_t towers = 0;
        for (const auto& building : town.buildings) {
            if (!building) {
                continue;
            }
            if (building->type <= BuildingType::kLastProduction && Shared::DbAccess::TownValues::finished(*building)) {
                businesses += kBusinessTax;
            } else if (building->type >= BuildingType::kFirstTower && building->type <= BuildingType::kLastTower) {
                towers += kTowerCost;
            }
        }
        // Multiplied out before the division so that small rates are not lost: 500 workers at rate
        // 8 and a wage of 5 bring 500 * 8 * 5 / 100 = 200.
        const std::int64_t wages = workers * balance->rate() * context.rules().tradeSystem.wage / 100;
        const std::int64_t defence = town.defenceConvoy ? static_cast<std::int64_t>(town.defenceValue) : 0;
        const std::int64_t wall = wallPoints(town);
        // All five blocks must be booked before the period moves on, since bookEntry writes into
        // the current period's slot. The period then wraps round, so the next entries replace the
        // oldest ones.
        bookEntry(*balance, kWages, wages, true, false);
        bookEntry(*balance, kBusinesses, businesses, true, false);
        bookEntry(*balance, kDefence, defence, false, false);
        bookEntry(*balance, kWallUpkeep, wall, false, true);
        bookEntry(*balance, kTowerUpkeep, towers, false, true);
        balance->setPeriod(static_cast<std::uint8_t>((balance->period() + 1) % Database::MayorBalance::kPeriodCount));
        net = wages + businesses - defence - wall - towers;
    } else {
        const std::uint64_t citizens = market->countValue();
        const Database::Trader* resident = town.getResidentTrader();
        // At 2000 citizens a resident town merchant brings 250 a day, and a town without one 150.
        net = static_cast<std::int64_t>(resident != nullptr && resident->kind == Database::Trader::kComputerMerchant
                                            ? citizens / kMerchantTaxDivisor
                                            : citizens * kPlainTaxShare / kPlainTaxDivisor);
    }
    // The treasury block goes to the clients every day.
    std::uint32_t booked = 0;
    if (net != 0) {
        const auto treasury = static_cast<std::int32_t>(town.upgrades.value);
        const std::int32_t after = clampMoney(treasury + net);
        // Books the change that is left after clamping, not the net itself. A loss is held as its
        // 32-bit complement: a treasury of 100 with a net of -150 ends at -50, and booked is
        // 4294967146, which reads as -150.
        booked = static_cast<std::uint32_t>(after) - static_cast<std::uint32_t>(treasury);
    }
    town.bookTreasury(booked);
}

void dismissIdleCaptains(ServerData& server, Town& town)
{
    const Database::World* world = town.getWorld();
    if (world == nullptr || !town.dataPart) {
        return;
    }
    const std::uint32_t now = world->worldTime();
    auto& captains = town.dataPart->captains;
    // The leaving captains are gathered first because removing them during the walk would disturb
    // the list being walked. The references also keep each captain alive until leaveTown has run.
    std::vector<Core::RefPtr<Database::Captain>> leaving;
    for (const auto& captain : captains) {
        if (captain && longerAgo(now, captain->waitingSince(), kCaptainPatience)) {
            leaving.push_back(captain);
        }
    }
    // The clients take each captain out of the town's list when his action reaches them; the
    // server takes him out at once, in the same order, so that the lists stay alike.
    for (const auto& captain : leaving) {
        queueAction(server, new ServerActionDbUpdate<Shared::DbActionDeleteCaptain>(server, captain.get()));
        // The index is looked up anew for each captain, since removeUnordered may have moved
        // others. An index equal to the size means he is no longer in the list.
        const std::size_t index = Database::indexOf(captains, captain.get());
        if (index < captains.size()) {
            Database::removeUnordered(captains, index);
        }
        captain->leaveTown();
    }
}

// The order matters. The thresholds come first, because they look at the stock before the day's
// consumption and write the base quality that the mood builds on. Consumption has to precede the
// mood, which reads the famine flag it may just have changed.
void updateTownDaily(Town& town, ServerData& server)
{
    const bool market = town.market() != nullptr;
    if (market) {
        refreshStockThresholds(server.context(), town);
    }
    checkWeatherExtremes(server.context(), town);
    if (market) {
        consumeTownGoods(server, town);
    }
    produceOfficeGoods(server.context(), town);
    balanceTownProducerStocks(server, town);
    if (town.shipYard) {
        updateShipYardDaily(*town.shipYard, server);
    }
    updateDefenceConvoyDaily(town, server);
    advanceConstructionSites(town, server);
    advanceWallConstruction(town, server);
    advanceCartConstruction(town, server.context());
    updateTownMood(server, town);
    if (market) {
        updateTownPopulation(server.context(), town);
    }
    triggerTownHouseBuilding(town, server);
    if (market) {
        bookTownTreasuryDaily(server.context(), town);
    }
    dismissIdleCaptains(server, town);
    bookOfficeDailyCosts(server, town);
}

} // namespace Server::DbAccess
