/*
 * Resolves a menace that hangs over a town. runTownMenace starts from the first office in the town
 * whose owner can be menaced in its region, and if nothing there is worth striking, it tries that
 * owner's offices in the region's other towns in random order. menaceOffice lists the outcomes an
 * office allows, lets its guards try to repel the thugs, then draws one outcome, applies it and
 * reports it. Its result steers the search: true ends the run, even when the guards won, and false
 * moves on to the next office.
 */
#include "server/Towns/TownMenace.h"

#include "core/Report.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/ReputationEntry.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Players/MessageActions.h"
#include "server/Towns/OfficeRules.h"
#include "server/Towns/TownRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/TownRules.h"
#include "shared/DbAccess/TownValues.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace Server::DbAccess {

namespace {

using Database::OfficeSettings;
using Database::kGoodCount;
namespace BuildingType = Database::BuildingType;

constexpr std::uint8_t kChronicleMenace = 65;

// Thugs strike only where there is something to strike: five businesses for damage, a strike or
// rumours, a storage of more than 200 units for a robbery.
constexpr std::uint32_t kLeastBusinesses = 5;
constexpr std::uint32_t kLeastStorage = 200;
// Each level of protection drives off a quarter of the attempts: level x 2^30 of the 2^32 draws.
constexpr unsigned kProtectionShift = 30;
// The production buildings a menace can damage.
// A strike leaves a tenth of the staff.
constexpr std::uint8_t kStrikeEfficiency = 10;
// The day's change of the idle people after a strike stays within -200..0.
constexpr std::int64_t kLeastPoolChange = -200;
// A robbery leaves a stock of 5 alone and takes less than 3/10 of a larger one.
constexpr std::uint32_t kUntouchedStock = 5;
// The chronicle's value is capped.
constexpr std::uint32_t kMostChronicleValue = 2000000000;

// A number from 0 to n - 1. n must not be 0, as the remainder would divide by zero, so each caller
// first makes sure it has something to choose from.
std::uint32_t draw(RuleContext& context, std::uint32_t n)
{
    return context.random().nextUInt32() % n;
}

// The businesses of the office: each slot's capacity in whole businesses of its good.
std::uint32_t countBusinesses(const Shared::DataMgr& rules, const Database::Office& office)
{
    const OfficeSettings& settings = office.settings;
    std::uint32_t businesses = 0;
    for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
        const std::uint8_t good = settings.slotGood[slot];
        // A slot without a valid good must be skipped before its number is used as an index into
        // the rules.
        if (good >= kGoodCount) {
            continue;
        }
        const std::uint32_t perBusiness = rules.tradeSystem.workersPerBuilding[good];
        if (perBusiness == 0) {
            CORE_REPORT(ServerData::kReportChannel, "Server::DbAccess::menaceOffice",
                        "Business %u has no workers per business in the rules: it counts as none", good);
            continue;
        }
        businesses += settings.workerMax[slot] / perBusiness;
    }
    return businesses;
}

} // namespace

void runTownMenace(ServerData& server, Database::Town& town)
{
    Database::Trader* victim = nullptr;
    Database::Office* target = nullptr;
    if (!findMenaceTarget(town, victim, target)) {
        return;
    }
    if (menaceOffice(*target, server)) {
        return;
    }
    // The victim's offices in the region's other towns, in the world's order of towns.
    std::vector<Database::Office*> others;
    if (Database::World* world = town.getWorld()) {
        for (const auto& other : world->towns()) {
            if (!other || other.get() == &town || other->region != town.region) {
                continue;
            }
            if (Database::Office* office = victim->findOffice(other.get())) {
                others.push_back(office);
            }
        }
    }
    // Draws without replacement, so no office is tried twice and the loop ends once all of them
    // have been refused.
    while (!others.empty()) {
        const std::uint32_t pick = draw(server.context(), static_cast<std::uint32_t>(others.size()));
        if (menaceOffice(*others[pick], server)) {
            return;
        }
        // The last entry fills the gap, which keeps the list dense for the next draw; its order
        // does not matter.
        others[pick] = others.back();
        others.pop_back();
    }
}

// The order of the town's offices decides between several candidates. The two out parameters are
// written only when the result is true.
bool findMenaceTarget(Database::Town& town, Database::Trader*& trader, Database::Office*& office)
{
    for (const auto& candidate : town.offices) {
        Database::Trader* owner = candidate ? candidate->owner.get() : nullptr;
        if (owner != nullptr && owner->playerData && owner->playerData->canMenace(town.region)) {
            trader = owner;
            office = candidate.get();
            return true;
        }
    }
    return false;
}

bool menaceOffice(Database::Office& office, ServerData& server)
{
    if (!office.storage) {
        return false;
    }
    // Filled from the front without gaps, so that a draw below the count gives each possible
    // outcome the same chance. Enough businesses but a storage of 150 leaves three outcomes at a
    // third each; a large storage alone leaves only the robbery.
    std::array<std::uint8_t, 4> outcomes = {};
    std::uint32_t possible = 0;
    if (countBusinesses(server.rules(), office) >= kLeastBusinesses) {
        outcomes[possible++] = kMenaceDamage;
        outcomes[possible++] = kMenaceStrike;
        outcomes[possible++] = kMenaceRumours;
    }
    if (office.storage->total() > kLeastStorage) {
        outcomes[possible++] = kMenaceRobbery;
    }
    if (possible == 0) {
        return false;
    }

    const std::uint32_t protection = Shared::DbAccess::depotGuardLevel(office).level;
    Database::PlayerData* victim = office.owner ? office.owner->playerData.get() : nullptr;
    const std::uint8_t region = office.town ? office.town->region : Database::kRegionCount;
    const std::uint32_t chance = server.random().nextUInt32();
    // The shift needs 64 bits: level 2 gives 2^31, half of the draws, but level 4 gives 2^32,
    // which would wrap to 0 in 32 bits instead of lying above every draw.
    if (std::uint64_t{chance} <= std::uint64_t{protection} << kProtectionShift) {
        reportMenace(server.context(), office, kMenaceRepelled, 0);
        if (victim != nullptr) {
            victim->updateMenaceCounter(region, false);
        }
        return true;
    }

    const std::uint8_t outcome = outcomes[draw(server.context(), possible)];
    std::uint32_t value = 0;
    switch (outcome) {
    case kMenaceDamage:
        damageOfficeBusiness(office, server);
        break;
    case kMenaceStrike:
        strikeOffice(office, server.context());
        break;
    case kMenaceRumours:
        smearOfficeOwner(office, server.context());
        break;
    // Only the robbery is left here, and it alone has a value to report; the other outcomes report
    // 0.
    default:
        value = robOfficeStorage(office, server.context());
        break;
    }
    reportMenace(server.context(), office, outcome, value);
    if (victim != nullptr) {
        victim->updateMenaceCounter(region, true);
    }
    return true;
}

// The list of buildings can be empty although menaceOffice counted enough businesses, because that
// count comes from the slots' capacity. Nothing is damaged then.
void damageOfficeBusiness(Database::Office& office, ServerData& server)
{
    std::vector<Database::Building*> businesses;
    for (const auto& building : office.buildings) {
        if (building && building->type <= BuildingType::kLastProduction &&
            Shared::DbAccess::TownValues::finished(*building)) {
            businesses.push_back(building.get());
        }
    }
    if (businesses.empty()) {
        return;
    }
    sendBuildingDamaged(server, *businesses[draw(server.context(), static_cast<std::uint32_t>(businesses.size()))]);
}

// Efficiency is lowered only for the moment of the reassignment, since the allowance of each slot
// follows from it. A slot for 40 workers at 100 percent may keep 4 at 10 percent, so a full one
// loses 36, and 144 people become idle. Those freed may take vacant places in the town before the
// rest join the pool.
void strikeOffice(Database::Office& office, RuleContext& context)
{
    OfficeSettings& settings = office.settings;
    const auto before = settings.efficiency;
    for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
        if (settings.efficiency[slot] > kStrikeEfficiency) {
            settings.setEfficiency(slot, kStrikeEfficiency);
        }
    }
    Database::Town* town = office.town.get();
    if (town != nullptr) {
        // The cut lays off the workers above it; the idle people are not offered the places.
        assignTownWorkers(context, *town, false);
    }
    // Must come after the reassignment, or nobody would be laid off. The test matches exactly the
    // slots lowered above; their staff stays cut, but the places are open again for later hiring.
    // The field is written directly, so the slot's change bit is set here by hand.
    for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
        if (before[slot] > kStrikeEfficiency) {
            settings.efficiency[slot] = before[slot];
            const auto bit = static_cast<std::uint16_t>(OfficeSettings::kSlotChanged << slot);
            settings.changeMask = static_cast<std::uint16_t>(settings.changeMask | bit);
        }
    }
    Database::TradeContainer* market = town != nullptr ? town->market() : nullptr;
    if (market == nullptr) {
        return;
    }
    // Read only now, so that the workers just laid off are in the pool when it is halved.
    const std::uint32_t pool = market->sailors() / 2;
    market->setSailors(pool);
    const auto previous = static_cast<std::int16_t>(market->smallValue());
    const std::int64_t change = std::clamp<std::int64_t>(std::int64_t{pool} - previous, kLeastPoolChange, 0);
    // The container keeps this signed number in an unsigned 16-bit field: -200 is stored as 65336
    // and must be cast back when read.
    market->setSmallValue(static_cast<std::uint16_t>(static_cast<std::int16_t>(change)));
}

void smearOfficeOwner(Database::Office& office, RuleContext&)
{
    Database::Trader* owner = office.owner.get();
    Database::Town* town = office.town.get();
    if (owner == nullptr || town == nullptr) {
        return;
    }
    const Database::ReputationEntry* entry = owner->findReputationEntry(town);
    // An owner without an entry for the town, or with a reputation of zero or less, loses nothing.
    // At 100 the change is -30.
    if (entry != nullptr && entry->value > 0) {
        owner->changeReputation(town, -3 * (entry->value / 10));
    }
}

std::uint32_t robOfficeStorage(Database::Office& office, RuleContext& context)
{
    if (!office.storage) {
        return 0;
    }
    Database::LimitedContainer& storage = *office.storage;
    std::uint64_t total = 0;
    for (std::uint32_t good = 0; good < kGoodCount; ++good) {
        const std::uint32_t stock = storage.amount(good);
        // Also protects the draw below: a stock of 4 would give 4 / 5 + 4 / 10 = 0 as its bound.
        if (stock <= kUntouchedStock) {
            continue;
        }
        // A stock of 100 gives the bound 20 + 10 = 30, so 0 to 29 units go. Stocks of 6 to 9 give
        // the bound 1 and lose nothing; from 10 on a loss is possible.
        const std::uint32_t taken = draw(context, stock / 5 + stock / 10);
        if (taken != 0) {
            storage.removeGoods(good, taken);
            total += taken;
        }
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()));
}

void reportMenace(RuleContext& context, Database::Office& office, std::uint8_t outcome, std::uint32_t value)
{
    Database::World* world = context.currentWorld();
    Database::Town* town = office.town.get();
    if (world == nullptr || town == nullptr) {
        return;
    }
    // The cap also lies below the largest signed 32-bit number, so the cast for the message cannot
    // turn the value negative.
    const std::uint32_t told = std::min(value, kMostChronicleValue);
    queueAction(context,
                new ServerActionMessageRival(office.owner.get(), town, static_cast<std::int32_t>(told), outcome));
    writeChronicle(context, world, kChronicleMenace, told, town->index, outcome);
}

} // namespace Server::DbAccess
