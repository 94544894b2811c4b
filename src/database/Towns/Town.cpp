/*
 * Mutates one town and reports what changed. A typical setter compares the new value with the
 * stored one, stores it and calls markChanged with a bit naming the changed group; the status
 * block, upgrade list and cart orders also carry change words or answer whether they changed.
 * Where the world keeps a marker for a state, the setter mirrors it through setMarker, so status
 * flag and marker must move together. Markers and world time come from the town's world, so
 * attachData in initialize has to run before the setters that need them.
 */
#include "database/Towns/Town.h"

#include "database/Battles/TownBattle.h"
#include "database/Events/EventTownElection.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/MayorBalance.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/World/World.h"

namespace Database {

Town::Town() = default;
Town::~Town() = default;

// The map is emptied before the town is attached to its world, and visits restart at 0. Buildings,
// offices, status and the other values are left as they are, so this prepares a fresh town and
// does not reset a used one.
void Town::initialize(World* world, TradeContainer* newMarket, std::uint8_t newIndex, std::uint8_t newRegion,
                      std::uint8_t newZone, HideoutData* data)
{
    map.clearContents();
    attachData(world, newIndex, data);
    m_market = newMarket;
    region = newRegion;
    zone = newZone;
    visits = 0;
}

void Town::destroyContents()
{
    // Keeps the town alive until the function ends: the calls below make other records drop their
    // references, and one of those could be the last.
    const Core::RefPtr<Town> self(this);
    detachAll();
    map.clearContents();
    while (!constructions.empty()) {
        // The local reference keeps the site alive after pop_back. Removing it first means the
        // list no longer holds the site when clear runs, and rereading back() on each turn holds
        // no iterator across that call. The buildings below follow the same pattern.
        const Core::RefPtr<BuildingConstruction> site = constructions.back();
        constructions.pop_back();
        if (site) {
            site->clear();
        }
    }
    while (!buildings.empty()) {
        const Core::RefPtr<Building> building = buildings.back();
        buildings.pop_back();
        if (building) {
            building->detach();
        }
    }
    offices.clear();
    // The member is nulled before the battle releases its own references, so code reached from
    // releaseAll finds no battle on the town. Guild, shipyard and mayor balance are let go in the
    // same order.
    if (const Core::RefPtr<TownBattle> battle = townBattle) {
        townBattle = nullptr;
        battle->releaseAll();
    }
    m_market = nullptr;
    if (const Core::RefPtr<Guild> ownGuild = guild) {
        guild = nullptr;
        ownGuild->dropReferences();
    }
    if (const Core::RefPtr<ShipYard> yard = shipYard) {
        shipYard = nullptr;
        yard->releaseAll();
    }
    defenceConvoy = nullptr;
    if (const Core::RefPtr<MayorBalance> balance = mayorBalance) {
        mayorBalance = nullptr;
        balance->setTown(nullptr);
    }
}

namespace {

// The root is left out because only the order of distances matters. With the centre at (10, 10)
// and corner 0 at (13, 14) the result is 9 + 16 = 25.
float squaredDistance(const Building& building, Vector2 centre)
{
    const Vector2 corner = building.plot.corner(0).point;
    const float dx = corner.x - centre.x;
    const float dy = corner.y - centre.y;
    return dx * dx + dy * dy;
}

} // namespace

void Town::addBuilding(Building* building)
{
    if (building == nullptr) {
        return;
    }
    const Vector2 centre = map.centre();
    const float distance = squaredDistance(*building, centre);
    std::size_t place = buildings.size();
    // Walks back from the end past farther buildings. The strict comparison stops at an equal
    // distance, so with distances 4, 9, 9 a new 9 goes to the end and a new 5 to index 1. Entries
    // are dereferenced unchecked, so the list must hold no null here.
    while (place > 0 && distance < squaredDistance(*buildings[place - 1], centre)) {
        --place;
    }
    buildings.insert(buildings.begin() + static_cast<std::ptrdiff_t>(place), Core::RefPtr<Building>(building));
}

void Town::removeBuilding(const Building* building) { removeRecord(buildings, building); }

void Town::addOffice(Office* office)
{
    if (office != nullptr) {
        appendUnique(offices, office);
    }
}

void Town::attachGuild(Guild* newGuild)
{
    // The guild must already name this town before it is attached. A second guild, a null or
    // another town's guild is ignored without a report; attachShipYard applies the same test.
    if (!guild && newGuild != nullptr && newGuild->town() == this) {
        guild = newGuild;
    }
}

void Town::attachShipYard(ShipYard* newShipYard)
{
    if (!shipYard && newShipYard != nullptr && newShipYard->town() == this) {
        shipYard = newShipYard;
    }
}

// Flag and marker follow the mere presence of a battle here, whatever its state. refreshBattleFlag
// is the one that looks at the state.
void Town::setTownBattle(TownBattle* battle)
{
    townBattle = battle;
    const bool present = battle != nullptr;
    setMarker(kMarkerBattle, present);
    if (status.setFlags(kStatusBattle, present)) {
        markChanged(kStatusChanged);
    }
}

void Town::refreshBattleFlag()
{
    // A battle in state 5 or later clears flag and marker although it stays attached. The result
    // of setFlags is dropped, so no change bit is marked; refreshBattleStatus adds that.
    const bool active = townBattle && townBattle->state() < kBattleEndedState;
    status.setFlags(kStatusBattle, active);
    setMarker(kMarkerBattle, active);
}

// Only the old balance is told about the change. The new one is stored as given, and its own link
// to the town is not set here.
void Town::setMayorBalance(MayorBalance* balance)
{
    if (mayorBalance) {
        mayorBalance->setTown(nullptr);
    }
    mayorBalance = balance;
}

void Town::setDefenceConvoy(Convoy* convoy, std::uint32_t value)
{
    defenceConvoy = convoy;
    defenceValue = value;
}

void Town::setBlockade(Convoy* convoy, std::uint32_t value)
{
    // Without a data part the convoy is not remembered, yet the value and the marker are still
    // updated.
    if (dataPart) {
        dataPart->blockade = convoy;
    }
    // Runs before the comparison, so a call with no convoy and value 40 is treated as 0 and ends a
    // stored blockade value.
    if (convoy == nullptr) {
        value = 0;
    }
    if (value != status.blockadeValue) {
        status.setBlockade(static_cast<std::uint16_t>(value));
    }
    setMarker(kMarkerBlockade, convoy != nullptr);
}

std::uint8_t Town::setPercentValue(std::uint32_t value)
{
    // The limit is applied before narrowing to a byte: 300 becomes 100, where a bare cast would
    // give 44. The change bit is marked even when the stored percentage stays the same.
    m_actAlq = static_cast<std::uint8_t>(value > kPercentMax ? kPercentMax : value);
    markChanged(kPercentChanged);
    return m_actAlq;
}

// The sum is narrowed to a byte, so 255 goes to 0, which also clears the marker.
void Town::incrementMarkerCount() { setMarkerCount(static_cast<std::uint8_t>(m_markerCount + 1)); }

void Town::setMarkerCount(std::uint8_t value)
{
    m_markerCount = value;
    setMarker(kMarkerCount, m_markerCount != 0);
    markChanged(kMarkerCountChanged);
}

void Town::setStateValue(std::uint16_t value)
{
    if (m_stateValue != value) {
        m_stateValue = value;
        markChanged(kStateValueChanged);
    }
}

std::uint32_t Town::addFlags(std::uint32_t bits)
{
    // True only when at least one requested bit is new. With 0x10 stored, a request for 0x11
    // leaves 0x1 and marks the change, while a request for 0x10 does nothing.
    if ((bits & ~m_stickyFlags) != 0) {
        m_stickyFlags |= bits;
        markChanged(kStickyFlagsChanged);
    }
    return m_stickyFlags;
}

void Town::setStickyFlags(std::uint32_t flags)
{
    if (flags != m_stickyFlags) {
        m_stickyFlags = flags;
        markChanged(kStickyFlagsChanged);
    }
}

std::uint32_t Town::getStateCode() const
{
    // The second countdown is tested first, so it decides the code even while the first is running
    // too.
    if (m_countdowns[1] != 0) {
        return 1;
    }
    return m_countdowns[0] == 0 ? 2 : 0;
}

void Town::setCountdown(std::uint32_t which)
{
    if (which < m_countdowns.size()) {
        m_countdowns[which] = kCountdownStart;
        markChanged(kCountdownsChanged);
    } else if (m_countdowns[0] != 0 || m_countdowns[1] != 0) {
        // Reached for any index past the array, and only when something is running, so clearing
        // idle countdowns marks no change.
        m_countdowns = {};
        markChanged(kCountdownsChanged);
    }
}

void Town::setCountdowns(const std::array<std::uint8_t, 2>& countdowns)
{
    if (countdowns != m_countdowns) {
        m_countdowns = countdowns;
        markChanged(kCountdownsChanged);
    }
}

void Town::tickCountdowns()
{
    for (std::uint8_t& countdown : m_countdowns) {
        // The zero test comes first because decrementing a stopped countdown would wrap it to 255.
        // Only the step to 0 is marked: a countdown started at 11 takes eleven ticks and marks a
        // change on the last, when getStateCode can change.
        if (countdown != 0 && --countdown == 0) {
            markChanged(kCountdownsChanged);
        }
    }
}

Town::Candidate Town::getElectionCandidate(std::uint32_t candidate) const
{
    if (const EventTownElection* election = findElection()) {
        // The mask keeps the index within four candidates, so candidate 5 reads entry 1.
        const auto& stored = election->candidates[candidate & 3];
        return {{stored.firstByte, stored.secondByte, stored.region}, election->candidateBytes[candidate & 3]};
    }
    // Derived from town index and candidate alone, so repeated calls agree without stored data.
    // For index 1 and candidate 3 the first byte is 4, the second is (1 - 6) & 7 = 3 through
    // unsigned wrapping, and the last is 4.
    return {{static_cast<std::uint8_t>((candidate + index) & 7), static_cast<std::uint8_t>((index - 2 * candidate) & 7),
             region},
            static_cast<std::uint8_t>((candidate + index) & 15)};
}

void Town::prepareBuildingIndices()
{
    // Every building needs its number before links are read, since a link may point to a building
    // later in the list. Merging the two loops would store stale indices for those.
    for (std::size_t i = 0; i < buildings.size(); ++i) {
        if (buildings[i]) {
            buildings[i]->ownIndex = static_cast<std::uint16_t>(i);
        }
    }
    for (const auto& building : buildings) {
        if (!building) {
            continue;
        }
        for (std::size_t slot = 0; slot < Building::kLinkCount; ++slot) {
            if (building->links[slot]) {
                building->linkIndex[slot] = building->links[slot]->ownIndex;
            }
        }
    }
}

void Town::resolveBuildingLinks()
{
    for (const auto& building : buildings) {
        if (building) {
            building->resolveLinks();
        }
    }
}

void Town::setMarker(std::uint16_t mask, bool on)
{
    // A town without a world has no marker index to write to, so the call does nothing. The town's
    // own index selects its entry.
    if (World* world = getWorld()) {
        world->markerIndex().setBit(index, mask, on);
    }
}

void Town::setStatusFlag2(bool on)
{
    World* world = getWorld();
    if (world == nullptr) {
        return;
    }
    // The marker is touched only when the flag changes, but the status is marked on each call that
    // finds a world.
    if (status.setFlag(on, world->worldTime())) {
        setMarker(kMarkerFlag2, on);
    }
    markChanged(kStatusChanged);
}

void Town::setStatusFlag4(bool on)
{
    if (status.setFlags(kStatusRats, on)) {
        setMarker(kMarkerFlag4, on);
        markChanged(kStatusChanged);
    }
}

void Town::setStatusType(std::uint8_t type, std::uint32_t value)
{
    // Without a world the difficulty is unknown, so only the type is kept and neither markers nor
    // change bits are set.
    const World* world = getWorld();
    if (world == nullptr) {
        status.statusType = type;
        return;
    }
    // Has to come before the markers, which are read back from the flag word and type it leaves
    // behind.
    status.setStatus(value, type, world->difficulty() != 0);
    markChanged(kStatusChanged);
    const bool kind2 = (status.flagWord & kStatusKind2) != 0;
    // A kind-2 status in a town with kNoHarbour sets the kind-2 marker but clears the active one.
    setMarker(kMarkerStatusActive, kind2 && (m_stickyFlags & kNoHarbour) == 0);
    setMarker(kMarkerStatusKind2, kind2);
    setMarker(kMarkerStatusType0, status.statusType == 0);
    setMarker(kMarkerStatusType6, status.statusType == 6);
}

void Town::setOnFire(bool on)
{
    World* world = getWorld();
    if (world == nullptr) {
        return;
    }
    // Repeating the current state is ignored, so a second call with true does not restart
    // fireTime. Putting the fire out does change it, and fireTime then holds the time of that.
    if (((status.flagWord & kStatusFire) != 0) != on) {
        status.setFlags(kStatusFire, on);
        status.fireTime = world->worldTime();
        setMarker(kMarkerFire, on);
        markChanged(kStatusChanged);
    }
}

void Town::setStatusValues(std::uint32_t value)
{
    const World* world = getWorld();
    if (status.setTriple(value, world != nullptr ? world->worldTime() : 0, m_actAlq)) {
        setMarker(kMarkerTriple, status.tripleValue > 0);
        markChanged(kStatusChanged);
    }
}

void Town::setUniversityState(std::uint8_t value)
{
    if (status.universityState == value) {
        return;
    }
    // The full value is kept in the block, while the flag word only records whether it is nonzero.
    // Going from 1 to 2 marks a change but leaves the flag alone.
    status.universityState = value;
    status.changeWord |= TownStatus::kUniversityChanged;
    status.setFlags(kStatusUniversity, value != 0);
    markChanged(kStatusChanged);
}

void Town::setBuildingStage(std::uint8_t value)
{
    if (status.buildingStage != value) {
        status.buildingStage = value;
        status.changeWord |= TownStatus::kBuildingStageChanged;
        markChanged(kStatusChanged);
    }
}

void Town::setRecover(bool on)
{
    if (status.setFlags(kStatusRecover, on)) {
        markChanged(kStatusChanged);
    }
}

void Town::setFireProtection(std::uint8_t bigFountains, std::uint8_t smallFountains, std::uint8_t hospitals)
{
    std::uint32_t changed = 0;
    if (bigFountains != m_byteA || smallFountains != m_byteB) {
        m_byteA = bigFountains;
        // Goes through the setter so that a new small-fountain count also marks kByteBChanged,
        // besides the fountain bit collected here for the status.
        setByteB(smallFountains);
        changed |= TownStatus::kFountainsChanged;
    }
    if (hospitals != status.byteC) {
        status.byteC = hospitals;
        changed |= TownStatus::kHospitalsChanged;
    }
    // The bits are collected first, so a call that changes both groups marks the status once and a
    // call that changes neither marks nothing.
    if (changed != 0) {
        status.changeWord |= changed;
        markChanged(kStatusChanged);
    }
}

// No world marker is updated here. Bits that have one, such as kStatusFire, need their own setter
// to keep flag and marker in step.
bool Town::setStatusFlags(std::uint32_t bits, bool on)
{
    if (!status.setFlags(bits, on)) {
        return false;
    }
    markChanged(kStatusChanged);
    return true;
}

bool Town::addPressure(std::int8_t delta, std::uint32_t time)
{
    if (!status.addPressure(delta, time)) {
        return false;
    }
    markChanged(kStatusChanged);
    return true;
}

void Town::setStatusByteA(std::uint8_t value)
{
    if (status.byteA != value) {
        status.byteA = value;
        status.changeWord |= TownStatus::kByteAChanged;
        markChanged(kStatusChanged);
    }
}

void Town::setSeason(std::uint8_t season, std::uint32_t end)
{
    // Stored outside the comparison so that a season can be prolonged without changing the season
    // itself.
    status.valueB = end;
    if (status.byteA != season) {
        status.byteA = season;
        status.changeWord |= TownStatus::kByteAChanged;
    }
    markChanged(kStatusChanged);
}

void Town::setTripleByte(std::uint8_t byte)
{
    // The current value and time are passed back in, so only the byte can make setTriple report a
    // change.
    if (status.setTriple(status.tripleValue, status.tripleTime, byte)) {
        setMarker(kMarkerTriple, status.tripleValue > 0);
        markChanged(kStatusChanged);
    }
}

void Town::refreshBattleStatus()
{
    // refreshBattleFlag returns nothing, so the flag word is compared before and after to see
    // whether the battle bit moved.
    const std::uint32_t before = status.flagWord;
    refreshBattleFlag();
    if (status.flagWord != before) {
        markChanged(kStatusChanged);
    }
}

void Town::copyStatusType(const Town& other)
{
    setStatusType(other.status.statusType, other.status.value);
    // Forces the type into the change word even when both towns already had the same weather.
    status.changeWord |= TownStatus::kTypeChanged;
}

namespace {

// Stores the value and marks the bit when it differs.
template <class T>
void store(Town& town, T& member, T value, std::uint32_t bit)
{
    // Floats are compared exactly, so the smallest difference counts as a change, and a NaN, being
    // unequal to itself, marks one on every call.
    if (member != value) {
        member = value;
        town.markChanged(bit);
    }
}

} // namespace

void Town::setWealth(std::uint32_t value) { store(*this, m_wealth, value, kWealthChanged); }

void Town::setRankValue(std::uint32_t value) { store(*this, m_rankValue, value, kRankValueChanged); }

// Shares its change bit with setWallMaterial, so a receiver cannot tell from the bit which of the
// two moved.
void Town::setWallWork(std::uint16_t value) { store(*this, m_wallWork, value, kWallChanged); }

void Town::setWallMaterial(std::uint16_t value) { store(*this, m_wallMaterial, value, kWallChanged); }

void Town::setRealPair(std::size_t i, float value)
{
    // An index past the pair is ignored, as it is in setReal for its five values.
    if (i < m_realPair.size()) {
        store(*this, m_realPair[i], value, kRealPairChanged);
    }
}

void Town::setRealA(float value) { store(*this, m_realA, value, kRealABChanged); }

void Town::setRealB(float value) { store(*this, m_realB, value, kRealABChanged); }

void Town::setByteB(std::uint8_t value) { store(*this, m_byteB, value, kByteBChanged); }

void Town::setActElq(float value) { store(*this, m_actElq, value, kPercentChanged); }

void Town::setReal(std::size_t i, float value)
{
    if (i < m_reals.size()) {
        store(*this, m_reals[i], value, kRealsChanged);
    }
}

void Town::setReals(const std::array<float, 5>& values)
{
    m_reals = values;
    markChanged(kRealsChanged);
}

void Town::setFlagsB(std::uint32_t value) { store(*this, m_flagsB, value, kFlagsBChanged); }

void Town::addUpgradeValue(std::uint32_t amount)
{
    if (amount != 0) {
        upgrades.addValue(amount);
        markChanged(kUpgradesChanged);
    }
}

void Town::bookTreasury(std::uint32_t amount)
{
    upgrades.addValue(amount);
    markChanged(kUpgradesChanged);
}

std::size_t Town::addUpgrade()
{
    markChanged(kUpgradesChanged);
    return upgrades.add();
}

std::size_t Town::addUpgrade(const TownUpgradeList::Entry& entry)
{
    const std::size_t i = addUpgrade();
    // Fills the slot at the index that add returned, so the caller gets the position of its own
    // entry.
    upgrades.entries[i] = entry;
    return i;
}

void Town::setUpgrade(std::size_t i, const TownUpgradeList::Entry& entry)
{
    if (i < upgrades.entries.size()) {
        upgrades.entries[i] = entry;
        // The OR is computed in a wider type and cast back to the 16-bit change word. An index
        // past the end changes nothing and marks nothing.
        upgrades.changeWord = static_cast<std::uint16_t>(upgrades.changeWord | TownUpgradeList::entryBit(i));
        markChanged(kUpgradesChanged);
    }
}

void Town::selectUpgrade(std::uint8_t index)
{
    upgrades.byteA = index;
    upgrades.changeWord |= TownUpgradeList::kByteAChanged;
    markChanged(kUpgradesChanged);
}

void Town::setUpgradeState(std::uint8_t state)
{
    upgrades.byteB = state;
    upgrades.changeWord |= TownUpgradeList::kByteBChanged;
    markChanged(kUpgradesChanged);
}

void Town::setUpgradeCountdown(std::uint8_t countdown) { upgrades.byteC = countdown; }

// The list's value, which holds the treasury, is kept, as are byte B and byte C. Marking all 16
// bits covers entries that no longer exist.
void Town::clearUpgrades()
{
    upgrades.entries.clear();
    upgrades.byteA = 0;
    upgrades.changeWord = 0xFFFF;
    markChanged(kUpgradesChanged);
}

void Town::closeUpgrade(std::uint8_t state)
{
    // Marks byte B and the town's upgrade bit, so only the value bit and the event bit remain to
    // be added here. The amount itself is not changed.
    setUpgradeState(state);
    upgrades.changeWord |= TownUpgradeList::kValueChanged;
    markChanged(kTownEventsChanged);
}

void Town::setEventDueTime(Event& event, std::uint32_t step)
{
    // The event is not checked to be one of this town's, so the caller must pass one that is;
    // otherwise the wrong town is marked.
    event.setDueTime(step);
    markChanged(kTownEventsChanged);
}

void Town::removeUpgrade(std::size_t i)
{
    if (i < upgrades.entries.size()) {
        upgrades.remove(i);
        markChanged(kUpgradesChanged);
    }
}

void Town::setCartOrder(std::uint8_t countdown, const std::array<std::uint8_t, CartOrders::kSlotCount>& amounts)
{
    // Replaces the whole order and marks it without comparing. The narrower cart setters below
    // mark only when the order reports a change.
    cartOrders.setAll(countdown, amounts);
    markChanged(kCartOrdersChanged);
}

void Town::reduceCartSlot(std::size_t slot, std::uint8_t amount)
{
    if (cartOrders.reduce(slot, amount)) {
        markChanged(kCartOrdersChanged);
    }
}

void Town::setCartSlot(std::size_t slot, std::uint8_t value)
{
    if (cartOrders.set(slot, value)) {
        markChanged(kCartOrdersChanged);
    }
}

void Town::setCarts(std::uint16_t carts)
{
    if (cartOrders.setCarts(carts)) {
        markChanged(kCartOrdersChanged);
    }
}

void Town::setCartCountdown(std::uint8_t countdown)
{
    if (cartOrders.setCountdown(countdown)) {
        markChanged(kCartOrdersChanged);
    }
}

} // namespace Database
