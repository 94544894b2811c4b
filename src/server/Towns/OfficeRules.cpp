/*
 * Counts an office's workers, renters, houses and stores from its building list and writes them
 * into the office settings. Totals are gathered in a local OfficeCounts first and stored only
 * after the walk, so a change bit is raised just where a value differs from the stored one. The
 * good of a slot is the exception: countBusiness writes it straight into the settings during the
 * walk. The storage capacity comes last, as stores times a unit, and goes both to the storage and
 * to the caller.
 */
#include "server/Towns/OfficeRules.h"

#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerData.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Server::DbAccess {

namespace {

using Database::OfficeSettings;
namespace BuildingType = Database::BuildingType;

// The market stand counts as a business without a good.
constexpr std::uint8_t kLastProductionType = BuildingType::kTownMarketStand;
// A merchant's office stores five units of goods before it has any depot.
constexpr std::uint32_t kMerchantStorageStart = 5;
constexpr std::uint32_t kSlotValueMax = 0xFFFF;

// The renter class of a house by its style: 0 rich, 1 middle, 2 poor; 3 (an empty house) counts
// in none.
constexpr std::array<std::uint8_t, 10> kHouseClass = {3, 2, 2, 2, 1, 1, 1, 0, 0, 0};
constexpr std::size_t kClasses = 3;

// The good whose slot a business fills: its own type's good, none for the market stand.
std::uint8_t businessGood(std::uint8_t type)
{
    return type < kLastProductionType ? type : Database::kNoGood;
}

// A building site still to be worked on: its construction counts days left.
bool underConstruction(const Database::Building& building)
{
    return building.construction && building.construction->counter() != 0;
}

struct OfficeCounts {
    std::uint32_t storage = 0;
    std::array<std::uint32_t, OfficeSettings::kSlotCount> slotValues = {};
    std::array<std::uint32_t, kClasses> classTotals = {};
    std::uint32_t freeHouses = 0;
    std::uint32_t occupiedHouses = 0;
};

// A business adds its workers to the slot of its good, or claims the first empty slot met before.
void countBusiness(const Shared::DataMgr& rules, OfficeSettings& settings, OfficeCounts& counts, std::uint8_t type)
{
    const std::uint8_t good = businessGood(type);
    // A type beyond the workers table brings no workers, yet it can still claim a slot.
    const std::uint32_t workers =
        type < rules.tradeSystem.workersPerBuilding.size() ? rules.tradeSystem.workersPerBuilding[type] : 0;
    for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
        // A market stand looks for kNoGood, so it matches the first slot holding that value and
        // adds its workers there without claiming the slot.
        if (settings.slotGood[slot] == good) {
            counts.slotValues[slot] = std::min(counts.slotValues[slot] + workers, kSlotValueMax);
            return;
        }
        if (settings.slotGood[slot] >= Database::kNoGood) {
            settings.slotGood[slot] = good;
            settings.changeMask = static_cast<std::uint16_t>(settings.changeMask | (OfficeSettings::kSlotChanged << slot));
            counts.slotValues[slot] = std::min(workers, kSlotValueMax);
            return;
        }
    }
}

template <class T>
void storeIfChanged(T& stored, std::uint32_t value, OfficeSettings& settings, std::uint32_t bit)
{
    // The comparison is made after the cast, so a value is judged as the field would hold it and
    // an unchanged field raises no bit.
    if (stored != static_cast<T>(value)) {
        stored = static_cast<T>(value);
        settings.changeMask = static_cast<std::uint16_t>(settings.changeMask | bit);
    }
}

} // namespace

// Walks the buildings from last to first, and that order decides which good gets which empty slot.
// Goods are not taken out of slots here: when the last business of a good is gone, its slot keeps
// the good and its worker maximum falls to 0.
std::uint32_t refreshOfficeStatistics(RuleContext& context, Database::Office& office)
{
    const Shared::DataMgr& rules = context.rules();
    OfficeSettings& settings = office.settings;
    OfficeCounts counts;
    counts.storage = office.getOwnerValue() == Database::Trader::kComputerMerchant ? kMerchantStorageStart : 0;

    for (auto it = office.buildings.rbegin(); it != office.buildings.rend(); ++it) {
        const Database::Building* building = it->get();
        if (building == nullptr) {
            continue;
        }
        const std::uint8_t type = building->type;
        if (type <= kLastProductionType) {
            // Businesses and depots count only without a construction object, while an office or a
            // house counts as built as soon as its construction counter is 0.
            if (!building->construction) {
                countBusiness(rules, settings, counts, type);
            }
        } else if (type == BuildingType::kTraderDepot) {
            counts.storage += building->construction ? 0 : 1;
        } else if (type == BuildingType::kTraderOffice) {
            counts.storage += underConstruction(*building) ? 0 : 1;
        } else if (type == BuildingType::kTraderHousing) {
            ++(underConstruction(*building) ? counts.occupiedHouses : counts.freeHouses);
            // A state beyond the table becomes kClasses and is left out by the check below, just
            // like class 3. State 5, for example, adds its renters to class 1.
            const std::uint8_t houseClass = building->state() < kHouseClass.size() ? kHouseClass[building->state()] : kClasses;
            if (houseClass < kClasses) {
                counts.classTotals[houseClass] += building->renter();
            }
        }
    }

    for (std::uint32_t slot = 0; slot < OfficeSettings::kSlotCount; ++slot) {
        storeIfChanged(settings.workerMax[slot], counts.slotValues[slot], settings,
                       std::uint32_t{OfficeSettings::kWorkerMaxChanged} << slot);
    }
    if (settings.renters.values != counts.classTotals) {
        settings.renters.values = counts.classTotals;
        settings.changeMask = static_cast<std::uint16_t>(settings.changeMask | OfficeSettings::kRentersChanged);
    }
    storeIfChanged(settings.houses, std::min(counts.freeHouses, kSlotValueMax), settings, OfficeSettings::kHousesChanged);
    storeIfChanged(settings.shortB, std::min(counts.occupiedHouses, kSlotValueMax), settings,
                   OfficeSettings::kShortBChanged);

    const Database::World* world = office.town ? office.town->getWorld() : nullptr;
    const std::uint64_t unit = world != nullptr ? world->research().valueA : rules.tradeSystem.basicCapacity;
    // The product is taken in 64 bits and capped before narrowing. A computer merchant with a
    // finished office and two finished depots has 5 + 1 + 2 = 8 stores, so the capacity is 8
    // units.
    const auto capacity = static_cast<std::uint32_t>(std::min<std::uint64_t>(counts.storage * unit, UINT32_MAX));
    if (office.storage && office.storage->capacity() != capacity) {
        office.storage->setCapacity(capacity);
    }
    return capacity;
}

} // namespace Server::DbAccess
