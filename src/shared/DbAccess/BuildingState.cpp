/*
 * Reads town, building and trader records to say whether a building can change hands, at what
 * price, and which condition a tower, church, school or shipyard is in. The check and the price
 * are separate questions: the check looks at office, guild privilege and housing need, while the
 * price looks only at who owns what, so a price alone does not mean that the takeover is allowed.
 * Pricing splits first by the kind of buyer, then by business or residence. The three building
 * state functions share one readiness test and add their own level and town conditions.
 */
#include "shared/DbAccess/BuildingState.h"

#include "core/Report.h"
#include "database/Fleet/ShipYard.h"
#include "database/GameNumbers.h"
#include "database/Traders/Guild.h"
#include "database/Traders/GuildMember.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/DbAccess/GuildTerms.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAccess/TownRules.h"
#include "shared/DbAccess/TownValues.h"
#include "shared/Truncate.h"

namespace Shared::DbAccess {

namespace BuildingType = Database::BuildingType;

namespace {

constexpr std::uint32_t kLastTowerLevel = 2;
// One above the highest real stage, which is level 2 of a fortified tower: 2 + 3 = 5.
constexpr std::uint32_t kNoStage = 6;
constexpr std::uint16_t kReadyState = 3;
// Negative because 0 can come out of the formulas as a real price.
constexpr std::int32_t kNoPrice = -1;

// Matches by address or by a nonzero id. Traders with id 0 match only when they are the same
// object, so two of them are not taken for one owner.
bool isTrader(const Database::Trader* a, const Database::Trader* b)
{
    return a == b || (a != nullptr && b != nullptr && a->id() != 0 && a->id() == b->id());
}

// A building type doubles as the index of the good it makes. The bound keeps types beyond the
// goods from reading past the table; they simply have no flags.
std::uint8_t goodsFlags(const DataMgr& rules, std::uint32_t good)
{
    return good < Database::kGoodCount ? rules.tradeSystem.goodsFlags[good] : 0;
}

// A building of the type in a town at peace, with no work left on it.
bool readyBuilding(const Database::Building* building, std::uint8_t type)
{
    return building != nullptr && building->type == type && building->town &&
           (!building->construction || building->construction->counter() == 0) &&
           !TownValues::battleRunning(*building->town);
}

// Computer traders give 1; a human player's building costs them half its price per linked building.
std::int32_t priceForComputer(const DataMgr& rules, const Database::Trader& owner, const Database::Building& building,
                              const BuildingCostRules& costs)
{
    // The kind tested here is the owner's. The buyer is already known not to be a human player,
    // because buildingTakeoverPrice sends only such buyers here.
    if (owner.kind != Database::Trader::kHumanPlayer) {
        return 1;
    }
    // The halving is done in whole numbers before the multiplication: a cost of 1001 with 3 links
    // gives 500 * 3 = 1500.
    return costs.buildingCost(building.type, *building.town) / 2 * buildingLinkFactor(rules, &building, costs);
}

// Prices a business for a human buyer from his share of all buildings of this type, once over the
// whole world and once in the building's own town. The more he already holds, the dearer the next
// one gets.
std::int32_t businessPrice(const DataMgr& rules, const Database::Trader& trader, const Database::Building& building,
                           const BuildingCostRules& costs)
{
    const std::uint32_t good = building.type;
    std::uint32_t all = 0;
    std::uint32_t own = 0;
    std::uint32_t local = 0;
    std::uint32_t ownLocal = 0;
    for (const auto& town : trader.world->towns()) {
        if (!town) {
            continue;
        }
        for (const auto& office : town->offices) {
            if (!office) {
                continue;
            }
            const std::uint32_t count = costs.officeBuildingCount(*office, good);
            const bool owned = isTrader(office->owner.get(), &trader);
            all += count;
            own += owned ? count : 0;
            if (town.get() == building.town.get()) {
                local += count;
                ownLocal += owned ? count : 0;
            }
        }
    }
    // Both totals are divisors below. The buyer's own counts may well be 0.
    if (all == 0 || local == 0) {
        return kNoPrice;
    }
    const std::int32_t standard = rules.standardPrice(good);
    if (standard == 0) {
        CORE_REPORT(DataMgr::kRuleTableErrorCode, "Shared::DbAccess::buildingTakeoverPrice",
                    "good %u has no standard price; no takeover price", good);
        return kNoPrice;
    }
    const Database::TradeContainer* market = building.town->market();
    // Without a market the unit price is 0, which makes the whole price 0 rather than kNoPrice.
    const std::int32_t unit =
        market != nullptr ? unitPrice(rules, market->amount(good), *market, good, *trader.world) : 0;
    const float share = static_cast<float>(own) / static_cast<float>(all);
    const float localShare = static_cast<float>(ownLocal) / static_cast<float>(local);
    // The resident trader of the town pays half of what others pay. He is recognised by address
    // here, not by id.
    const float weight = building.town->getResidentTrader() == &trader ? 4.0f : 8.0f;
    // The added halves keep the price above zero for a buyer who owns none yet. With 2 of 8 in the
    // world and 1 of 2 in town the two brackets give 0.75 * 1.0. Unit and standard price become
    // floats before the division, so a ratio such as 3 to 2 stays 1.5. A higher town standing
    // lowers the last factor.
    const float price = weight * (share + 0.5f) * (localShare + 0.5f) *
                        static_cast<float>(playerRank(rules, &trader) + 30000) *
                        (static_cast<float>(unit) / static_cast<float>(standard)) *
                        static_cast<float>(buildingLinkFactor(rules, &building, costs)) *
                        (2.0f - townStanding(trader, building.town.get()));
    return truncateToInt(price);
}

// Works like businessPrice but looks at one town only and weighs housing counters instead of
// buildings, with no goods price involved.
std::int32_t housePrice(const DataMgr& rules, const Database::Trader& trader, const Database::Building& building)
{
    std::uint32_t all = 0;
    std::uint32_t own = 0;
    for (const auto& office : building.town->offices) {
        if (office) {
            const std::uint32_t counters = TownValues::housingCounters(*office);
            all += counters;
            own += isTrader(office->owner.get(), &trader) ? counters : 0;
        }
    }
    if (all == 0) {
        return kNoPrice;
    }
    const float share = static_cast<float>(own) / static_cast<float>(all);
    const std::uint8_t level = TownValues::level(building);
    // Levels up to 3 give 0.5, 4 to 6 give 1.0 and higher ones 1.5. At level 5, a buyer with 30 of
    // the town's 120 counters gets 1.0 + 0.25 = 1.25 in the bracket below.
    const float levelFactor = level <= 3 ? 0.5f : level <= 6 ? 1.0f : 1.5f;
    const float weight = building.town->getResidentTrader() == &trader ? 4.0f : 8.0f;
    const float price = weight * (levelFactor + share) * static_cast<float>(playerRank(rules, &trader) + 10000) *
                        (2.0f - townStanding(trader, building.town.get()));
    return truncateToInt(price);
}

} // namespace

// Returns the first match in the town's list order and skips empty slots. The pointer stays owned
// by the town's list.
Database::Building* findTownBuildingOfType(const Database::Town* town, std::uint32_t type)
{
    if (town == nullptr) {
        return nullptr;
    }
    for (const auto& building : town->buildings) {
        if (building && building->type == type) {
            return building.get();
        }
    }
    return nullptr;
}

bool townHasSpecialBuilding(const Database::Town* town, std::uint32_t type)
{
    return (type == BuildingType::kTownChurch || type == BuildingType::kTownShipyard ||
            type == BuildingType::kTownSchool) &&
           findTownBuildingOfType(town, type) != nullptr;
}

// The first condition that fails decides the answer, so a building that is no candidate is
// reported as such even when the trader has no office either.
BuildingTakeover buildingTakeoverCheck(const DataMgr& rules, const Database::Building* building,
                                       const Database::Trader* trader)
{
    if (building == nullptr || trader == nullptr) {
        return BuildingTakeover::NotCandidate;
    }
    // The order matters: town, office and owner are each tested before a later term or line
    // dereferences them.
    if ((building->type >= BuildingType::kProductionCount && building->type != BuildingType::kTraderHousing) ||
        !building->town || !building->office || !building->office->owner ||
        isTrader(building->office->owner.get(), trader)) {
        return BuildingTakeover::NotCandidate;
    }
    const Database::Town& town = *building->town;
    // The office is demanded of human and computer buyers alike, for residences as well as
    // businesses.
    if (trader->findOffice(&town) == nullptr) {
        return BuildingTakeover::NotAllowed;
    }
    const bool human = trader->kind == Database::Trader::kHumanPlayer;
    if (building->type == BuildingType::kTraderHousing) {
        // A human buyer never gets NoBuyer; the housing shortage is asked about only for the
        // others.
        return human || townHousingShort(rules, town) ? BuildingTakeover::Allowed : BuildingTakeover::NoBuyer;
    }
    if (human) {
        const Database::GuildMember* member = town.guild ? town.guild->findMember(trader) : nullptr;
        // The guild constants are bit positions, so they are shifted into a mask. The regional
        // privilege does not stand in for the base one, nor the other way round.
        const std::uint32_t needed = (goodsFlags(rules, building->type) & TradeSystemData::kGoodRegional) != 0
                                         ? 1u << Database::Guild::kPrivilegeRegionalProduction
                                         : 1u << Database::Guild::kPrivilegeBaseProduction;
        // A town without a guild ends here as well, since the member is then null.
        if (member == nullptr || (member->privileges & needed) == 0) {
            return BuildingTakeover::NotAllowed;
        }
    }
    return BuildingTakeover::Allowed;
}

std::int32_t buildingTakeoverPrice(const DataMgr& rules, const Database::Trader* trader,
                                   const Database::Building* building, const BuildingCostRules& costs)
{
    if (trader == nullptr || !trader->world || building == nullptr || !building->office || !building->town) {
        return kNoPrice;
    }
    const Database::Trader* owner = building->office->owner.get();
    if (owner == nullptr || isTrader(owner, trader)) {
        return kNoPrice;
    }
    // Must come before the split by type: these buyers get a price for whatever type the building
    // has.
    if (trader->kind != Database::Trader::kHumanPlayer) {
        return priceForComputer(rules, *owner, *building, costs);
    }
    if (building->type < BuildingType::kProductionCount) {
        return businessPrice(rules, *trader, *building, costs);
    }
    if (building->type == BuildingType::kTraderHousing) {
        return housePrice(rules, *trader, *building);
    }
    return kNoPrice;
}

std::int32_t buildingLinkFactor(const DataMgr& rules, const Database::Building* building,
                                const BuildingCostRules& costs)
{
    // The type is tested before the flags, so only production buildings can be farms. A null
    // building counts as 1, which leaves a price unchanged.
    if (building != nullptr && building->type < BuildingType::kProductionCount &&
        (goodsFlags(rules, building->type) & TradeSystemData::kGoodFarm) != 0) {
        return static_cast<std::int32_t>(costs.countDistinctLinks(*building));
    }
    return 1;
}

// Puts both tower kinds on one scale: level 1 gives 1 for type 42 or 43 and 4 for type 44 or 45.
// Level 3 or above gives 6 for either.
std::uint32_t buildingStage(const Database::Building* building)
{
    if (building == nullptr) {
        return kNoStage;
    }
    const std::uint32_t level = TownValues::level(*building);
    switch (building->type) {
    case 42: // the sentry towers
    case 43:
        return level <= kLastTowerLevel ? level : kNoStage;
    case 44: // the fortified towers
    case 45:
        return level <= kLastTowerLevel ? level + 3 : kNoStage;
    default:
        return kNoStage;
    }
}

bool buildingStateType24(const Database::Building* building)
{
    if (!readyBuilding(building, BuildingType::kTownChurch)) {
        return false;
    }
    const std::uint8_t level = TownValues::level(*building);
    // Level 0 is enough by itself; level 1 also needs the town's state value to be 3, and higher
    // levels fail.
    return level == 0 || (level == 1 && TownValues::stateValue(*building->town) == kReadyState);
}

// Unlike the church, the school needs the town's state value even at level 0, and the stage byte
// must be 1 too.
bool buildingStateType39(const Database::Building* building)
{
    return readyBuilding(building, BuildingType::kTownSchool) && TownValues::level(*building) == 0 &&
           TownValues::stateValue(*building->town) == kReadyState && TownValues::stageByte(*building->town) == 1;
}

bool buildingStateType25(const Database::Building* building)
{
    // readyBuilding has to pass first, because it is what guarantees the town dereferenced below.
    if (!readyBuilding(building, BuildingType::kTownShipyard) || TownValues::level(*building) != 0) {
        return false;
    }
    const Database::Town& town = *building->town;
    return town.shipYard && TownValues::stateValue(town) == kReadyState && town.shipYard->byteB() == 0;
}

} // namespace Shared::DbAccess
