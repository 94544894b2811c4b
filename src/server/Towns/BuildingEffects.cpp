/*
 * Turns the state of buildings into consequences for their towns, offices and traders. A created
 * or finished public building raises what its town has, and an upgrade lifts the building's level,
 * which the same effect step reads later. Construction sites draw goods from the town's market,
 * while offices derive stock limits, a building value and closures from their buildings and slots.
 * Buildings are rebuilt and torn down through queued actions, whereas levels, limits, efficiency
 * and ranks are set on the objects directly. Nothing is kept here between calls, so each function
 * works from what the objects hold at that moment.
 */
#include "server/Towns/BuildingEffects.h"

#include "core/Report.h"
#include "database/Fleet/ShipYard.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SyncSet.h"
#include "server/Fleet/ShipyardRules.h"
#include "server/Towns/BuildingSendActions.h"
#include "server/Towns/TownRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/TownValues.h"
#include "shared/DbAction/Town/DbActionTownCreateShipYard.h"
#include "shared/DbAction/TownMap/DbActionTownMapPredefAdd.h"
#include "shared/DbAction/World/DbActionWorldUpdateUniversities.h"

#include <array>
#include <cstdint>
#include <limits>

namespace Server::DbAccess {

namespace {

using Database::Building;
using Database::Town;
using Shared::TradeSystemData;
namespace BuildingType = Database::BuildingType;


// The kind of entry that chronicleOfficeBuilt hands to writeChronicle.
constexpr std::uint8_t kChronicleOffice = 5;
// The town's status flag of a standing coinage.
constexpr std::uint32_t kStatusCoinage = 0x10;
// A shipyard's research flag.
constexpr std::uint8_t kResearchOn = 1;
// The rank a town must have for the second step of its church and for a school or shipyard upgrade.
constexpr std::uint32_t kFinalTownRank = 3;
// The steps of a town's university state: 0 before a school, 1 once a school stands at level 0, 2
// once it stands at level 1. applyBuildingEffect only moves the state upwards, and
// upgradeTownBuilding takes a school only at step 1.
constexpr std::uint8_t kSchoolStarted = 1;
constexpr std::uint8_t kUniversity = 2;
// Slots at this efficiency or above are left out of the surplus review, which also sets it on a
// slot after closing a business.
constexpr std::uint8_t kFullEfficiency = Database::OfficeSettings::kFullEfficiency;

bool finished(const Building& building)
{
    return Shared::DbAccess::TownValues::finished(building);
}

bool underSiege(const Town& town)
{
    return Shared::DbAccess::TownValues::battleRunning(town);
}

// Counts the links that are set. Within a row of joined farms an inner one has two, an end one has
// one, and a farm standing alone has none; surplusBuilding relies on this to avoid tearing a block
// apart.
std::size_t joinedNeighbours(const Building& building)
{
    std::size_t joined = 0;
    for (const auto& link : building.links) {
        if (link) {
            ++joined;
        }
    }
    return joined;
}

// Once this flag is set, upgradeTownBuilding refuses the shipyard, because it asks for a zero byte
// there.
void markShipYardResearched(Database::ShipYard& yard)
{
    yard.setByteB(kResearchOn);
}

// The last building of the office (from the end of its list) that the test picks; null when none.
template <class Test>
Building* lastBuilding(Database::Office& office, Test test)
{
    // Empty entries are skipped before the test sees them, so the tests may use the building
    // without a check of their own.
    for (auto it = office.buildings.rbegin(); it != office.buildings.rend(); ++it) {
        if (*it && test(**it)) {
            return it->get();
        }
    }
    return nullptr;
}

// The building that closes for the slot's good; null when none may.
Building* surplusBuilding(const Shared::DataMgr& rules, Database::Office& office, std::uint8_t good)
{
    // A building's type number doubles as the number of the good it makes, which is why the type
    // can be compared with the good directly.
    const bool farm = (rules.tradeSystem.goodsFlags[good] & TradeSystemData::kGoodFarm) != 0;
    if (!farm) {
        return lastBuilding(office, [good](const Building& b) { return b.type == good && finished(b); });
    }
    // A farm at the end of its block first; else one that stands alone at any level.
    if (Building* end = lastBuilding(office, [good](const Building& b) {
            return b.type == good && finished(b) && b.state() == 0 && joinedNeighbours(b) < 2;
        })) {
        return end;
    }
    // This second search drops the demand for level 0 but allows no neighbour at all. An inner
    // farm, or a raised farm that still has a neighbour, is therefore never picked, and the result
    // may be null.
    return lastBuilding(office, [good](const Building& b) {
        return b.type == good && finished(b) && joinedNeighbours(b) == 0;
    });
}

} // namespace

// Safe to repeat for the church, school and coinage: the stage and the university state only rise,
// and the flag is merely set again. A building without a town has no effect.
void applyBuildingEffect(ServerData& server, Building& building)
{
    Town* town = building.town.get();
    if (town == nullptr) {
        return;
    }
    switch (building.type) {
    case BuildingType::kTownChurch:
        // The stage is one above the church's level, so a church at level 1 gives stage 2. A town
        // already at a higher stage keeps it.
        if (building.state() >= town->status.buildingStage) {
            town->setBuildingStage(static_cast<std::uint8_t>(building.state() + 1));
        }
        break;
    case BuildingType::kTownShipyard:
        if (!town->shipYard) {
            auto* create = new ServerActionDbUpdate<Shared::DbActionTownCreateShipYard>(server);
            create->set(town);
            queueAction(server, create);
        }
        // The yard is tested again instead of being taken for granted after the queued creation.
        // Only a building above level 0 marks it as researched, and the ship types of the world
        // are refreshed after that mark is set.
        if (building.state() != 0 && town->shipYard) {
            markShipYardResearched(*town->shipYard);
            if (Database::World* world = town->getWorld()) {
                refreshShipyardTypes(server.context(), *world);
            }
        }
        break;
    case BuildingType::kTownFountainSmall:
    case BuildingType::kTownFountainBig:
    case BuildingType::kTownHospital:
        countFireProtection(*town);
        break;
    case BuildingType::kTownSchool:
        if (building.state() == 0) {
            // A town further along than 0 is left alone, so a second school at level 0 cannot set
            // a university back.
            if (town->status.universityState == 0) {
                town->setUniversityState(kSchoolStarted);
            }
        } else if (building.state() == 1 && town->status.universityState <= kSchoolStarted) {
            town->setUniversityState(kUniversity);
            // Queued only on the step to 2, so a school that is processed again at level 1 does
            // not trigger another update of the world's universities.
            queueAction(server, new ServerActionDbUpdate<Shared::DbActionWorldUpdateUniversities>(server, town->getWorld()));
        }
        break;
    case BuildingType::kTownCoinage:
        town->setStatusFlags(kStatusCoinage, true);
        break;
    case BuildingType::kTraderOffice:
        if (Database::Office* office = building.office.get();
            office != nullptr && office->owner && office->owner->kind == Database::Trader::kHumanPlayer) {
            chronicleOfficeBuilt(server.context(), *office->owner, *town);
        }
        break;
    default:
        break;
    }
}

// An office counts when the first office building in its list is finished; later office buildings
// of the same office are not looked at, so no office counts twice.
void chronicleOfficeBuilt(RuleContext& context, Database::Trader& trader, Town& town)
{
    std::uint32_t standing = 0;
    for (const auto& office : trader.offices) {
        if (!office) {
            continue;
        }
        const Building* first = nullptr;
        for (const auto& building : office->buildings) {
            if (building && building->type == BuildingType::kTraderOffice) {
                first = building.get();
                break;
            }
        }
        if (first != nullptr && finished(*first)) {
            ++standing;
        }
    }
    // Rank and count share one 16-bit word, the rank in the low byte and the count in the high
    // byte: rank 3 with 2 finished offices gives 3 + 512 = 515.
    const auto word = static_cast<std::uint16_t>(trader.rank() + 256 * standing);
    writeChronicle(context, town.getWorld(), kChronicleOffice, trader.id(), word, town.index);
}

// Checks everything before the first change, so a false result leaves the building and the queue
// as they were.
bool upgradeTownBuilding(ServerData& server, Building& building)
{
    Town* town = building.town.get();
    if (town == nullptr || underSiege(*town) || !finished(building)) {
        return false;
    }
    const bool finalRank = town->rankValue() == kFinalTownRank;
    switch (building.type) {
    case BuildingType::kTownChurch:
        // Level 0 may rise in a town of any rank, level 1 only at the final rank, and level 2 or
        // above no further.
        if (building.state() != 0 && !(building.state() == 1 && finalRank)) {
            return false;
        }
        break;
    case BuildingType::kTownShipyard:
        // Besides level and rank, the town must own a yard record whose research flag is still 0.
        if (building.state() != 0 || !finalRank || !town->shipYard || town->shipYard->byteB() != 0) {
            return false;
        }
        break;
    case BuildingType::kTownSchool:
        if (building.state() != 0 || !finalRank || town->status.universityState != kSchoolStarted) {
            return false;
        }
        break;
    default:
        return false;
    }
    // The rebuild takes the level it is built from; the building stands one level up from now on.
    queueAction(server, new ServerActionSendBuildingRebuild(server, &building, true));
    // This must follow the creation of the rebuild action, which would otherwise start from the
    // raised level. When the effect step runs later it sees the new level: a church going from 0
    // to 1 then leads to stage 2.
    building.setState(static_cast<std::uint8_t>(building.state() + 1));
    return true;
}

bool takeSiteGoods(RuleContext&, Database::BuildingConstruction& site)
{
    Town* town = site.town.get();
    Database::TradeContainer* market = town != nullptr ? town->market() : nullptr;
    if (market != nullptr) {
        // Each slot takes the smaller of stock and need: with 4 in stock and 10 needed, 4 are
        // taken, the market drops to 0 and its price is passed back unchanged. Slots without a
        // valid good or with nothing left to need are passed over.
        for (std::size_t slot = 0; slot < Database::BuildingConstruction::kSlotCount; ++slot) {
            const std::uint8_t good = site.slotGood()[slot];
            const std::uint32_t need = site.slotAmount()[slot];
            if (good >= Database::kGoodCount || need == 0) {
                continue;
            }
            const std::uint32_t stock = market->amount(good);
            const std::uint32_t taken = stock < need ? stock : need;
            if (taken == 0) {
                continue;
            }
            market->setGoods(good, stock - taken, market->price(good));
            site.deliver(slot, taken);
        }
    }
    // The answer comes from the amounts still open, not from what was taken now. A site that needs
    // nothing is complete even without a market, and one short good is enough to keep it waiting.
    for (const std::uint16_t left : site.slotAmount()) {
        if (left != 0) {
            return false;
        }
    }
    return true;
}

void updateOfficeInputNeeds(RuleContext& context, Database::Office& office)
{
    Database::LimitedContainer* storage = office.storage.get();
    if (storage == nullptr) {
        return;
    }
    const TradeSystemData& trade = context.rules().tradeSystem;
    std::array<std::uint64_t, Database::kGoodCount> needs = {};
    // The barrel size is a divisor below. When it is 0 the needs stay zero, and the loop at the
    // end then sets every limit to 0.
    if (trade.barrelSize == 0) {
        CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::updateOfficeInputNeeds",
                    "The rules' barrel size is 0: the office keeps no input goods");
    } else {
        const Database::OfficeSettings& settings = office.settings;
        for (std::size_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
            const std::uint8_t type = settings.slotGood[slot];
            if (type >= BuildingType::kProductionCount) {
                continue;
            }
            // The stock of the slot's whole capacity for the days the office keeps in advance.
            const std::uint64_t base = std::uint64_t{trade.productionPerWorker[type]} * trade.stockDays *
                                       settings.workerMax[slot] / trade.barrelSize;
            // The raw goods are packed from the front, so the first invalid entry ends the list.
            // Slots that share a raw good add up in the same total.
            for (std::size_t input = 0; input < TradeSystemData::kRawSlots; ++input) {
                const std::uint8_t raw = trade.rawGoods[type][input];
                if (raw >= Database::kGoodCount) {
                    break;
                }
                // Raw amounts are in 64ths, and the shift divides by 64. With 10 per worker, 7
                // days, 30 workers and a barrel size of 100 the base is 21; a raw amount of 128
                // then needs 128 * 21 / 64 = 42.
                needs[raw] += (trade.rawAmounts[type][input] * base) >> 6;
            }
        }
    }
    // Runs over all goods, so a good that no slot needs any more falls back to a limit of 0. Needs
    // beyond 32 bits are capped instead of wrapping to a small limit.
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        const std::uint64_t need = needs[good];
        storage->setLimit(good, need > std::numeric_limits<std::uint32_t>::max()
                                    ? std::numeric_limits<std::uint32_t>::max()
                                    : static_cast<std::uint32_t>(need));
    }
}

std::int32_t updateOfficeBuildingValue(RuleContext& context, Database::Office& office)
{
    constexpr std::int64_t kMostValue = std::numeric_limits<std::int32_t>::max();
    Database::OfficeBalance* balance = office.balance.get();
    const Database::World* world = office.town ? office.town->getWorld() : nullptr;
    if (balance == nullptr || world == nullptr) {
        return 0;
    }
    const TradeSystemData& trade = context.rules().tradeSystem;
    // The cost record has one sum for each of the difficulties 0 to 2 and a fourth that is added
    // at every difficulty. A higher difficulty reads entry 2, which keeps the index off that
    // fourth entry.
    const std::uint32_t difficulty = world->difficulty() < 3 ? world->difficulty() : 2;
    std::int64_t sum = 0;
    bool overflow = false;
    for (const auto& building : office.buildings) {
        if (!building ||
            !(building->type < BuildingType::kProductionCount || building->type == BuildingType::kTraderDepot ||
              building->type == BuildingType::kTraderHousing)) {
            continue;
        }
        const Shared::CostRecord* cost = trade.constructionCost(building->type);
        if (cost == nullptr) {
            continue;
        }
        sum += std::int64_t{cost->money[difficulty]} + cost->money[3];
        // The flag stays set once the limit has been passed, so the value ends at the maximum
        // whatever is added afterwards.
        if (sum > kMostValue) {
            overflow = true;
        }
    }
    const auto value = static_cast<std::int32_t>(overflow || sum < 0 || sum > kMostValue ? kMostValue : sum);
    balance->setValueA(static_cast<std::uint32_t>(value));
    return value;
}

void reviewSurplusBusinesses(ServerData& server, Database::Office& office)
{
    const Shared::DataMgr& rules = server.rules();
    Database::OfficeSettings& settings = office.settings;
    for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
        const std::uint8_t good = settings.slotGood[slot];
        if (good >= BuildingType::kProductionCount || settings.efficiency[slot] >= kFullEfficiency) {
            continue;
        }
        const std::uint32_t perBusiness = rules.tradeSystem.workersPerBuilding[good];
        if (perBusiness == 0) {
            CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::reviewSurplusBusinesses",
                        "Business %u has no workers per business in the rules: nothing closes", good);
            continue;
        }
        const std::uint32_t capacity = settings.workerMax[slot];
        const std::uint32_t workers = settings.worker[slot];
        // The first test keeps the unsigned subtraction from wrapping. With 30 workers per
        // business and a capacity of 60, 25 workers leave 35 places free and one business closes;
        // 31 workers leave 29 and nothing happens.
        if (capacity < workers || capacity - workers < perBusiness) {
            continue;
        }
        Building* closing = surplusBuilding(rules, office, good);
        if (closing == nullptr) {
            continue;
        }
        const bool farm = (rules.tradeSystem.goodsFlags[good] & TradeSystemData::kGoodFarm) != 0;
        Town* town = closing->town.get();
        queueAction(server, new ServerActionSendBuildingDestroy(server, closing));
        if (!farm && town != nullptr) {
            // The plot goes back on the town map as a lot to build on.
            const Database::Vector2 corner = closing->plot.corner(0).point;
            queueAction(server, new Shared::DbActionTownMapPredefAdd(town, corner.x, corner.y, closing->plot.heading(),
                                                                     closing->byteC() == 0));
        }
        // Full efficiency takes the slot out of the review until something lowers it again, so one
        // spell of low efficiency closes one business and not one at each review. It is set only
        // when a building was found.
        settings.setEfficiency(slot, kFullEfficiency);
    }
}

void raiseDynamicTraderRank(ServerData& server, Database::Trader& trader)
{
    if (trader.kind != Database::Trader::kComputerMerchant) {
        return;
    }
    // Counts every entry in the offices' building lists, finished or not.
    std::uint32_t buildings = 0;
    for (const auto& office : trader.offices) {
        if (office) {
            buildings += static_cast<std::uint32_t>(office->buildings.size());
        }
    }
    if (trader.rank() >= server.rules().rankRequirements.rowForBuildings(buildings)) {
        return;
    }
    // One rank per call, even when the buildings would justify more: rank 1 with a row of 4
    // becomes 2 now and needs further calls for the rest.
    trader.setRank(static_cast<std::uint8_t>(trader.rank() + 1));
    if (SyncSet* sync = server.clients().syncSet()) {
        sync->addTrader(&trader);
    }
}

} // namespace Server::DbAccess
