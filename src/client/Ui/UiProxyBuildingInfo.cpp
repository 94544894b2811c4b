// The building proxy's records for the building screens: the own business and house, another
// trader's business and house, any building's owner and date, its description, and the values
// of the sale and purchase questions.
#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/View/ViewMgr.h"
#include "client/Ui/NameTexts.h"
#include "client/Ui/Observation.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/TextIds.h"
#include "client/Ui/UiProxyBuilding.h"
#include "client/Ui/UiProxySet.h"
#include "database/Events/EventTownElection.h"
#include "database/GameNumbers.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAccess/TownRules.h"

#include <string>

namespace Client {

namespace {

namespace Type = Database::BuildingType;
// Building types below this bound have a name text; descriptionInfo and typeName give
// "ID_TYPE_UNKNOWN" to this value and above.
constexpr std::uint32_t kNoType = 50;
// Upper bound on the inputs businessInfo lists, counted after unused recipe entries are skipped.
constexpr std::size_t kInputsShown = 2;
// The citizens one chapel or hospital serves, and the same as a percentage's divisor.
constexpr std::uint64_t kCitizensServed = 3000;

// Also the bounds check for the rule tables indexed by good, so test it before using a good as an
// index.
constexpr bool isGood(std::uint32_t good) { return good < Database::kGoodCount; }

const Shared::DataMgr* rulesOf(ClientData* client)
{
    // Each link of the chain may be missing, and a null anywhere ends in null. Callers then work
    // with zeros instead of failing.
    const Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->rules() : nullptr;
}

const Database::World* worldOf(ClientData* client)
{
    const Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->world() : nullptr;
}

// The good a business makes: its type; any other type makes none.
std::uint8_t businessGood(const Database::Building& building)
{
    // The production types share their numbers with the goods, so the type itself serves as the
    // good's index. Renumbering either enumeration would break this.
    return building.type <= Type::kProdWine ? building.type : Database::kNoGood;
}

// The office's production slot of the good, or -1.
int slotOf(const Database::Office& office, std::uint8_t good)
{
    // The first slot holding the good wins. The result is signed for the sake of -1, so callers
    // test it before turning it into an index.
    for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
        if (office.settings.slotGood[slot] == good) {
            return static_cast<int>(slot);
        }
    }
    return -1;
}

// The house's wealth class by its variant: 1..3 the richest (2), 4..6 (1), 7..9 (0), else 3.
std::uint32_t wealthClass(std::uint8_t variant)
{
    if (variant >= 1 && variant <= 3) {
        return 2;
    }
    if (variant >= 4 && variant <= 6) {
        return 1;
    }
    if (variant >= 7 && variant <= 9) {
        return 0;
    }
    // 3 lies just past the three real classes. houseInfo relies on that to keep such houses out of
    // its class counters.
    return 3;
}

Database::GameDate dateOf(const Database::Building& building)
{
    Database::GameDate date;
    // valueA holds the building's creation step, from which the date is worked out. buildingInfo
    // reads the same field again to pick an estate.
    date.fromStep(building.valueA);
    return date;
}

// A tenth of the whole number: the screens show one decimal.
float tenths(std::uint64_t value) { return static_cast<float>(value) * 0.1f; }

// The slot values of a business: workers u and capacity v, and v by the good's workers per
// business (a good without them counts no businesses).
struct SlotValues {
    std::uint32_t workers = 0;
    std::uint32_t capacity = 0;
    std::uint32_t businesses = 0;
};
// The slot must be one that slotOf found; a -1 cast to an index would read far outside the arrays.
SlotValues slotValues(const Shared::DataMgr* rules, const Database::Office& office, int slot, std::uint8_t good)
{
    SlotValues values;
    values.workers = office.settings.worker[static_cast<std::size_t>(slot)];
    values.capacity = office.settings.workerMax[static_cast<std::size_t>(slot)];
    // Missing rules, an invalid good and a table entry of 0 all end as divisor 0, which the next
    // step tests before dividing.
    const std::uint32_t divisor =
        rules != nullptr && isGood(good) ? rules->tradeSystem.workersPerBuilding[good] : 0;
    // Whole businesses only: a capacity of 120 at 30 workers each gives 4, and a capacity of 100
    // gives 3.
    values.businesses = divisor != 0 ? values.capacity / divisor : 0;
    return values;
}

// The house figures of an office's house shared by the own and the foreign house record.
struct HouseFigures {
    std::uint32_t renters = 0;
    std::uint32_t wealthClass = 0;
    std::uint32_t houses = 0;
    std::uint32_t rentersInAll = 0;
    std::uint32_t capacity = 0;
};
// Mixes two scopes: renters and wealth class describe the one house passed in, while houses,
// rentersInAll and capacity cover all houses counted in the office's settings.
HouseFigures houseFigures(const Shared::DataMgr* rules, const Database::Building& house, const Database::Office& office)
{
    const std::uint32_t factor = rules != nullptr ? rules->tradeSystem.tenants : 0;
    HouseFigures figures;
    figures.renters = house.renter();
    figures.wealthClass = wealthClass(house.state());
    figures.houses = office.settings.houses;
    figures.rentersInAll = office.settings.renters.sum();
    // Capacity is houses times tenants per house, so 5 houses at 20 tenants hold 100. Without
    // rules the factor is 0, and so is the capacity.
    figures.capacity = figures.houses * factor;
    return figures;
}

// Both texts are requested even when the building has no office or the office no owner; the text
// functions then receive a null trader.
void ownerNames(const Shared::NameMgr* names, const Database::Building& building, Core::WideString& first, Core::WideString& last)
{
    const Database::Trader* owner = building.office ? building.office->owner.get() : nullptr;
    traderFirstNameText(names, owner, first);
    traderLastNameText(names, owner, last);
}

// Coverage of a town's citizens by b buildings (or counted places) as a percentage; 100 when
// the town has no citizens or b serve them all.
std::uint8_t coverage(const Database::Town& town, std::uint64_t served)
{
    // The citizen count comes from the town's market. A town without one counts as having no
    // citizens and so reaches 100.
    const std::uint64_t citizens = town.market() != nullptr ? town.market()->countValue() : 0;
    if (citizens != 0 && served * kCitizensServed < citizens) {
        // Multiplying before dividing keeps the precision: 2 places for 8000 citizens give 6000 *
        // 100 / 8000 = 75. The condition above keeps the result below 100, so it fits the byte.
        return static_cast<std::uint8_t>(served * kCitizensServed * 100 / citizens);
    }
    return 100;
}

// The town's election, which holds its estates' name bytes; none without one.
const Database::EventTownElection* townElection(const Database::Town* town)
{
    if (town == nullptr || !town->dataPart) {
        return nullptr;
    }
    for (const auto& event : town->dataPart->events) {
        if (event && event->kind() == Database::EventTownElection::kKind) {
            // The search ends at the first event of this kind. The pointer is borrowed from the
            // town's event list and must not outlive the event.
            return dynamic_cast<const Database::EventTownElection*>(event.get());
        }
    }
    return nullptr;
}

} // namespace

// Gate for the record methods: the building is handed out only while the window asking for it is
// the open one. kNoWindow skips that test and accepts whatever building is observed.
Database::Building* UiProxyBuilding::observedWith(std::uint32_t window) const
{
    Database::Building* building = observedBuilding();
    if (building == nullptr || (window != kNoWindow && m_openWindow != window)) {
        return nullptr;
    }
    return building;
}

// Fills the own business's record in two stages. Good, stock and inputs need only the office;
// workers, cost and output need a production slot for the good. The record is cleared first, so a
// false result leaves nothing from an earlier building.
bool UiProxyBuilding::businessInfo(UiBusinessRecord& record) const
{
    record = {};
    const Database::Building* building = observedWith(kWindowFactory);
    if (building == nullptr || !building->office) {
        return false;
    }
    const Shared::DataMgr* rules = rulesOf(m_client);
    const Database::Office& office = *building->office;
    const std::uint8_t good = businessGood(*building);
    const Database::LimitedContainer* storage = office.storage.get();
    record.good = good;
    record.stock = storage != nullptr ? storage->amount(good) : 0;
    // Stands in for a business without a slot; the slot's own efficiency replaces it near the end.
    record.efficiency = Database::OfficeSettings::kFullEfficiency;
    const int slot = slotOf(office, good);
    const SlotValues values = slot >= 0 ? slotValues(rules, office, slot, good) : SlotValues{};
    // Turns raw amounts into the unit shown. It is 0 without rules, so each division by it below
    // is guarded.
    const std::uint64_t dayDivisor = rules != nullptr ? rules->tradeSystem.barrelSize : 0;
    const std::uint64_t rate = rules != nullptr && isGood(good) ? rules->tradeSystem.productionPerWorker[good] : 0;
    if (rules != nullptr && isGood(good)) {
        // Two limits apply: the recipe's slots and the number of inputs shown. Invalid entries are
        // skipped without using up a place, so a valid good in a later slot is still found.
        for (std::size_t input = 0; input < Shared::TradeSystemData::kRawSlots && record.inputs.size() < kInputsShown;
             ++input) {
            const std::uint8_t raw = rules->tradeSystem.rawGoods[good][input];
            if (!isGood(raw)) {
                continue;
            }
            UiBusinessInput entry;
            entry.good = raw;
            entry.stock = storage != nullptr ? storage->amount(raw) : 0;
            if (slot >= 0 && dayDivisor != 0) {
                const std::uint64_t factor = rules->tradeSystem.rawAmounts[good][input];
                // The recipe amount is counted in 64ths. The factor 10 comes before the last
                // division to save one decimal from integer rounding. With amount 64, 10 workers,
                // rate 5 and barrel size 200: 3200 / 64 = 50, times 10 is 500, divided by 200 is
                // 2, shown as 0.2.
                entry.dailyNeed = tenths((factor * values.workers * rate) / 64 * 10 / dayDivisor);
            }
            record.inputs.push_back(entry);
        }
    }
    // A missing slot is no failure: the record keeps good, stock and inputs, with no daily needs
    // worked out, and slotFound is not set.
    if (slot < 0) {
        return true;
    }
    record.workers = values.workers;
    record.capacity = values.capacity;
    record.businesses = values.businesses;
    const Database::World* world = worldOf(m_client);
    if (rules != nullptr) {
        const bool farm = (rules->tradeSystem.goodsFlags[good] & Shared::TradeSystemData::kGoodFarm) != 0;
        // Farm goods take their upkeep per business from one research value, other goods from a
        // second. Without a world this part is 0 and the cost is wages alone.
        const std::uint32_t perBusiness =
            world != nullptr ? (farm ? world->research().byteA : world->research().byteB) : 0;
        // Upkeep per business plus wages: 4 businesses at 50 and 100 workers at a wage of 2 cost
        // 200 + 200 = 400.
        record.cost = perBusiness * values.businesses + std::uint32_t{rules->tradeSystem.wage} * values.workers;
    }
    if (dayDivisor != 0) {
        // Scaled by 10 before the division like the daily need, but without the 64ths: 7 workers
        // at rate 50 and barrel size 200 give 3500 / 200 = 17, shown as 1.7.
        record.outputPerDay = tenths(std::uint64_t{values.workers} * rate * 10 / dayDivisor);
    }
    record.efficiency = office.settings.efficiency[static_cast<std::size_t>(slot)];
    // Both marks are set only on this path, so they tell a full record from one that ended early
    // without a slot.
    record.slotFound = 1;
    record.slotMatched = 1;
    return true;
}

// Combines the shared house figures with sums of its own over the office's buildings: upkeep and
// rent for all houses, and renters and capacity split by wealth class.
bool UiProxyBuilding::houseInfo(UiHouseRecord& record) const
{
    record = {};
    const Database::Building* building = observedWith(kWindowHousing);
    if (building == nullptr || !building->office) {
        return false;
    }
    const Shared::DataMgr* rules = rulesOf(m_client);
    const Database::Office& office = *building->office;
    const HouseFigures figures = houseFigures(rules, *building, office);
    record.renters = figures.renters;
    record.wealthClass = figures.wealthClass;
    record.houses = figures.houses;
    record.rentersInAll = figures.rentersInAll;
    record.capacity = figures.capacity;
    const std::uint32_t factor = rules != nullptr ? rules->tradeSystem.tenants : 0;
    // Houses counted from the building list, indexed by wealth class; they are turned into
    // capacities in the last loop.
    std::uint32_t classHouses[3] = {};
    for (const auto& house : office.buildings) {
        if (!house || house->type != Type::kTraderHousing) {
            continue;
        }
        const std::uint8_t variant = house->state();
        const std::uint32_t wealth = wealthClass(variant);
        // Houses with a variant outside 1..9 have class 3 and no counter here, though their upkeep
        // can still be added below.
        if (wealth < 3) {
            ++classHouses[wealth];
        }
        if (rules != nullptr) {
            // Upkeep is looked up by variant and rent by wealth class, so each index is checked
            // against its own table's size.
            if (variant < rules->buildings.upkeep.size()) {
                record.upkeepSum += rules->buildings.upkeep[variant];
            }
            if (wealth < rules->buildings.rent.size()) {
                // Rent depends on the people living there, not on the capacity: a class rent of 5
                // with 12 renters adds 60.
                record.rentSum += std::uint32_t{rules->buildings.rent[wealth]} * house->renter();
            }
        }
    }
    for (std::uint32_t pair = 0; pair < 3; ++pair) {
        // The record lists the richest class first while the data is indexed from the poorest, so
        // pair 0 reads class 2 and pair 2 reads class 0.
        const std::uint32_t wealth = 2 - pair;
        record.classRenters[pair] = office.settings.renters.values[wealth];
        // 3 houses of a class at 20 tenants each give a capacity of 60. The renters beside it come
        // from the office's settings, not from the houses counted above.
        record.classCapacity[pair] = classHouses[wealth] * factor;
    }
    record.filled = 1;
    return true;
}

// A shorter view of another trader's business: headcounts, owner and date, without stock, cost or
// output.
bool UiProxyBuilding::foreignBusinessInfo(UiForeignBusinessRecord& record) const
{
    record = {};
    const Database::Building* building = observedWith(kWindowFactoryAi);
    if (building == nullptr || !building->office) {
        return false;
    }
    const std::uint8_t good = businessGood(*building);
    const int slot = slotOf(*building->office, good);
    // Unlike businessInfo, a missing slot is a failure here, since the figures of this record come
    // from the slot.
    if (slot < 0) {
        return false;
    }
    const SlotValues values = slotValues(rulesOf(m_client), *building->office, slot, good);
    record.businesses = values.businesses;
    record.workers = values.workers;
    record.capacity = values.capacity;
    ownerNames(namesOf(m_client), *building, record.firstName, record.lastName);
    record.date = dateOf(*building);
    return true;
}

// Uses the same houseFigures as the own house, then adds owner and date in place of the rent,
// upkeep and class split.
bool UiProxyBuilding::foreignHouseInfo(UiForeignHouseRecord& record) const
{
    record = {};
    const Database::Building* building = observedWith(kWindowHousingAi);
    if (building == nullptr || !building->office) {
        return false;
    }
    const HouseFigures figures = houseFigures(rulesOf(m_client), *building, *building->office);
    record.renters = figures.renters;
    record.wealthClass = figures.wealthClass;
    record.houses = figures.houses;
    record.rentersInAll = figures.rentersInAll;
    record.capacity = figures.capacity;
    ownerNames(namesOf(m_client), *building, record.firstName, record.lastName);
    record.date = dateOf(*building);
    return true;
}

// Works under any open window. The names come from the owning trader when there is one, otherwise
// from an estate of the town's election.
bool UiProxyBuilding::buildingInfo(UiBuildingRecord& record) const
{
    record = {};
    const Database::Building* building = observedWith(kNoWindow);
    if (building == nullptr) {
        return false;
    }
    record.type = building->type;
    record.date = dateOf(*building);
    if (building->office && building->office->owner) {
        ownerNames(namesOf(m_client), *building, record.firstName, record.lastName);
        return true;
    }
    // A town's own building is named after the estate its creation step names, from the
    // town's election only: without one the name bytes are 0.
    std::array<std::uint8_t, 3> nameBytes = {};
    if (const Database::EventTownElection* election = townElection(building->town.get())) {
        // The mask keeps the low two bits of the creation step, giving an index from 0 to 3: step
        // 14 picks candidate 2. The choice therefore stays the same for a building while the
        // election lasts.
        const auto& estate = election->candidates[building->valueA & 3u];
        nameBytes = {estate.firstByte, estate.secondByte, estate.region};
    }
    firstNameText(namesOf(m_client), nameBytes, record.firstName);
    lastNameText(namesOf(m_client), nameBytes, record.lastName);
    return true;
}

// Gives either the state of a construction site or the description of a finished building. All
// four outputs are reset first; remaining stays -1 except for a site whose work is running.
bool UiProxyBuilding::descriptionInfo(UiDescriptionRecord& record, Core::WideString& title, Core::WideString& text,
                                      std::int32_t& remaining) const
{
    record = {};
    title = Core::WideString();
    text = Core::WideString();
    remaining = -1;
    const Database::Building* building = observedWith(kNoWindow);
    if (building == nullptr) {
        return false;
    }
    record.variant = building->state();
    record.variantAboveZero = building->state() > 0 ? 1 : 0;
    // A construction object decides the branch, whatever the building type, and returns before the
    // normal description is built.
    if (const Database::BuildingConstruction* site = building->construction.get()) {
        record.type = building->type;
        record.underConstruction = 1;
        record.remaining = site->counter();
        title = Core::fromTextId("ID_GUI_BUILDING_CONSTRUCTION_TITLE");
        // A nonzero active() means the site is waiting for goods: this branch shows the stopped
        // text and lists what is needed. Zero means the work goes on and the counter is shown.
        if (site->active() != 0) {
            text = Core::fromTextId("ID_GUI_BUILDING_CONSTRUCTION_STOPPED");
            for (std::size_t slot = 0; slot < Database::BuildingConstruction::kSlotCount; ++slot) {
                const std::uint8_t good = site->slotGood()[slot];
                const std::uint16_t amount = site->slotAmount()[slot];
                // Slots without a valid good or with nothing left to deliver are left out of the
                // list.
                if (isGood(good) && amount != 0) {
                    record.needs.push_back({good, amount});
                }
            }
        } else {
            text = Core::fromTextId("ID_GUI_BUILDING_CONSTRUCTION_TEXT");
            insertNumber(text, site->counter(), 1);
            remaining = site->counter();
        }
        return true;
    }
    title = Core::fromTextId(building->type < kNoType ? buildingTextId(building->type, building->state())
                                                      : "ID_TYPE_UNKNOWN");
    text = Core::fromTextId(buildingDescriptionTextId(building->type, building->state()));
    const Database::Town* town = currentTown();
    // -1 means the building type has no supplies line. 0 is a real coverage and must still be
    // shown, hence the test for >= 0 below.
    std::int32_t supplies = -1;
    switch (building->type) {
    // Without a current town the chapel and the hospital show full coverage. The fountains pass
    // the town on, null or not.
    case Type::kTownChapel: supplies = town != nullptr ? chapelCoverage(*town) : 100; break;
    case Type::kTownFountainSmall:
    case Type::kTownFountainBig: supplies = static_cast<std::int32_t>(Shared::DbAccess::fireCoverage(town)); break;
    case Type::kTownHospital: supplies = town != nullptr ? hospitalCoverage(*town) : 100; break;
    default: break;
    }
    if (supplies >= 0) {
        Core::WideString line = Core::fromTextId("ID_GUI_DSC_SUPPLIES");
        std::u16string number;
        // Digits have the same codes in char and char16_t, so the number can be widened one
        // character at a time.
        for (const char c : std::to_string(supplies)) {
            number.push_back(static_cast<char16_t>(c));
        }
        const Core::WideString placeholder(u"%1");
        replaceAll(line, placeholder, Core::WideString(number));
        // The supplies line goes after the description, so the placeholder must already be
        // replaced in the line before the two are joined.
        std::u16string joined(text.view());
        joined += line.view();
        text = Core::WideString(joined);
    }
    return true;
}

// On failure the text is left as the caller passed it, unlike in descriptionInfo, which clears its
// outputs first.
bool UiProxyBuilding::typeName(Core::WideString& text) const
{
    const Database::Building* building = observedWith(kNoWindow);
    if (building == nullptr) {
        return false;
    }
    text = Core::fromTextId(building->type < kNoType ? buildingTextId(building->type, building->state())
                                                     : "ID_TYPE_UNKNOWN");
    return true;
}

// Gives both sides of a sale as positions in the town list: the owner's home town and that of the
// town's primary trader, who acts as buyer. Either one keeps its default when its trader or home
// town is missing.
UiProxyBuilding::HomeTowns UiProxyBuilding::homeTowns() const
{
    HomeTowns homes;
    const Database::Building* building = observedWith(kNoWindow);
    UiProxySet* proxies = m_client != nullptr ? m_client->getUiProxies() : nullptr;
    if (building == nullptr || proxies == nullptr) {
        return homes;
    }
    const Database::Trader* owner = building->office ? building->office->owner.get() : nullptr;
    if (owner != nullptr && owner->homeTown) {
        homes.owner = proxies->townList().indexOf(owner->homeTown.get());
    }
    const Database::Trader* buyer = Shared::DbAccess::townPrimaryTrader(building->town.get());
    if (buyer != nullptr && buyer->homeTown) {
        homes.buyer = proxies->townList().indexOf(buyer->homeTown.get());
    }
    return homes;
}

// Names the same buyer as homeTowns does. Without an observed building a null trader goes to the
// text functions, so both are still called.
void UiProxyBuilding::buyerNames(Core::WideString& first, Core::WideString& last) const
{
    const Database::Building* building = observedWith(kNoWindow);
    const Database::Trader* buyer =
        building != nullptr ? Shared::DbAccess::townPrimaryTrader(building->town.get()) : nullptr;
    traderFirstNameText(namesOf(m_client), buyer, first);
    traderLastNameText(namesOf(m_client), buyer, last);
}

// True for a farm business with more than one distinct link; other production types never qualify.
bool UiProxyBuilding::superFactory() const
{
    const Database::Building* building = observedWith(kNoWindow);
    const Shared::DataMgr* rules = rulesOf(m_client);
    // The type is used as a good's index just below, so types above the last production type have
    // to be turned away first.
    if (building == nullptr || rules == nullptr || building->type > Type::kProdWine) {
        return false;
    }
    const bool farm = (rules->tradeSystem.goodsFlags[building->type] & Shared::TradeSystemData::kGoodFarm) != 0;
    return farm && Shared::DbAccess::countDistinctLinks(*building) > 1;
}

// Scans the town's building list for chapels, then lets coverage turn their number into a
// percentage.
std::uint8_t UiProxyBuilding::chapelCoverage(const Database::Town& town)
{
    std::uint64_t chapels = 0;
    for (const auto& building : town.buildings) {
        if (building && building->type == Type::kTownChapel) {
            ++chapels;
        }
    }
    return coverage(town, chapels);
}

// The hospitals' share uses a count stored in the town's status, so no scan of the buildings is
// needed.
std::uint8_t UiProxyBuilding::hospitalCoverage(const Database::Town& town) { return coverage(town, town.status.byteC); }

// The list of types that get an icon. buildingIcons skips the rest, so a new type with an icon has
// to be added here.
bool UiProxyBuilding::hasIcon(std::uint8_t type)
{
    switch (type) {
    case Type::kTownHall:
    case Type::kTownChurch:
    case Type::kTownShipyard:
    case Type::kTownTavern:
    case Type::kTownGuild:
    case Type::kTownMarketHall:
    case Type::kTownBuilder:
    case Type::kTownTrekSquare:
    case Type::kTownCartSquare:
    case Type::kTownCartDepot:
    case Type::kTownSchool:
    case Type::kTownCoinage:
    case Type::kTraderOffice: return true;
    default: return false;
    }
}

// Rebuilds the whole list on each call. It is cleared before the checks, so a missing town or view
// leaves it empty rather than stale.
void UiProxyBuilding::buildingIcons(std::vector<UiBuildingIcon>& icons) const
{
    icons.clear();
    const Database::Town* town = currentTown();
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    if (town == nullptr || views == nullptr) {
        return;
    }
    for (const auto& building : town->buildings) {
        if (!building || !hasIcon(building->type)) {
            continue;
        }
        const Database::CollisionBox& plot = building->plot;
        // The icon stands over the middle of the plot: minX 10 and maxX 14 give 12. The plot's
        // second axis becomes the third component, as the second one is the height.
        const Render::Vector4 ground{(plot.minX() + plot.maxX()) / 2.0f, kIconGroundHeight,
                                     (plot.minY() + plot.maxY()) / 2.0f, 0.0f};
        Render::Vector4 world = ground;
        // The projection takes world coordinates, so the map position has to be converted first.
        views->mapToWorld(ground, world);
        Render::Vector4 screen = world;
        // Buildings the projection rejects get no entry, so the list can be shorter than the
        // number of matching buildings.
        if (views->projectToScreen(world, screen)) {
            icons.push_back({building->type, building->state(), screen});
        }
    }
}

// The town under observation, which need not be the town of the observed building. Null without a
// state manager or an observed town.
Database::Town* UiProxyBuilding::currentTown() const
{
    const StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? states->observation().town() : nullptr;
}

} // namespace Client
