/*
 * Keeps a convoy's ships, captain, cargo, place and target, and derives its shared figures from
 * them. A change of ships or captain ends in recalculate(), which renews speed, cargo capacity,
 * the value sum and the ship-dependent flags. Many setters mark a change bit, some of them only
 * when the stored value really differs. dissolve() takes the convoy apart and removes it from the
 * lists and town fields that refer to it.
 */
#include "database/Fleet/Convoy.h"

#include "database/Fleet/Captain.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

namespace Database {

namespace {

World* worldOf(const Hideout* location) { return location != nullptr ? location->getWorld() : nullptr; }

// A product of an f32 value and a factor formed in double precision, stored as f32.
float scaled(float value, double factor) { return static_cast<float>(static_cast<double>(value) * factor); }

} // namespace

Convoy::Convoy()
{
    // The mover starts with the same speed that recalculate() gives a convoy without ships.
    m_mover.setOwner(this);
    m_mover.setSpeed(kNoShipSpeed);
}

Convoy::~Convoy() = default;

// Leaves the ships and the speed alone, and does not size the cargo; the next recalculate() does
// that.
void Convoy::initialize(Trader* owner, GoodsContainer* cargo, std::int16_t nameValue)
{
    m_loadHistory.fill(kInitialLoad);
    m_valueL = 0;
    m_owner = owner;
    m_cargo = cargo;
    m_nameValue = nameValue;
    m_valueO = 0;
    m_valueP = 0;
    m_shipValueSum = 0;
    m_valueK = 0;
    m_townIndex = kNoTown;
}

Town* Convoy::getTown() const
{
    return m_location && m_location->isTown() ? static_cast<Town*>(m_location.get()) : nullptr;
}

void Convoy::setLocation(Hideout* location)
{
    const World* world = worldOf(location);
    // A convoy that leaves for no location still gets its time from the owner's world. With
    // neither world the old time stays.
    if (world == nullptr && m_owner) {
        world = m_owner->world.get();
    }
    if (world != nullptr) {
        m_arrivalTime = world->worldTime();
    }
    m_location = location;
}

void Convoy::noteFleetChange()
{
    if (const World* world = worldOf(m_location.get())) {
        m_fleetTime = world->worldTime();
    }
}

void Convoy::addShip(Ship* ship)
{
    // Comes before the checks, so even a null or already listed ship renews the fleet time.
    noteFleetChange();
    if (ship == nullptr || contains(m_ships, ship)) {
        return;
    }
    m_ships.emplace_back(ship);
    recalculate();
}

void Convoy::removeShip(Ship* ship)
{
    // The ship may be all that holds the convoy.
    const Core::RefPtr<Convoy> self(this);
    noteFleetChange();
    const std::size_t index = indexOf(m_ships, ship);
    // An index equal to the list's size means the ship was not found.
    if (ship == nullptr || index == m_ships.size()) {
        return;
    }
    removeUnordered(m_ships, index);
    recalculate();
}

// Rebuilds everything that depends on the ships in one pass. The slowest ship sets the base speed,
// and null entries are skipped. With no ships the capacity and value sum become 0 and the speed
// starts from kNoShipSpeed.
void Convoy::recalculate()
{
    std::uint16_t valueSum = 0;
    std::uint32_t capacity = 0;
    float speed = kNoShipSpeed;
    bool shipLacksBit = false;
    bool flaggedShip = false;
    for (auto it = m_ships.rbegin(); it != m_ships.rend(); ++it) {
        const Ship* ship = it->get();
        if (ship == nullptr) {
            continue;
        }
        capacity += ship->capacity();
        if (ship->speed() < speed) {
            speed = ship->speed();
        }
        shipLacksBit = shipLacksBit || (ship->flagByte() & Ship::kFlagByteBit) == 0;
        flaggedShip = flaggedShip || ship->flag();
        // The sum is kept to 16 bits and wraps past 65535.
        valueSum = static_cast<std::uint16_t>(valueSum + ship->valueByte());
    }
    m_shipValueSum = valueSum;
    // Flips the bit only when it disagrees with the ships, so an unchanged fleet marks nothing.
    if (shipLacksBit != ((m_flagWord & kShipLacksFlagBit) != 0)) {
        m_flagWord = static_cast<std::uint16_t>(m_flagWord ^ kShipLacksFlagBit);
        markChanged(kChangeFlags);
    }
    if (m_cargo && m_cargo->capacity() != capacity) {
        m_cargo->setCapacity(capacity);
    }
    if (m_captain) {
        // Only whole levels count: a skill of 2.9 adds the factor twice, not 2.9 times.
        const std::uint8_t level = Captain::levelOf(m_captain->getSkill(Captain::kSailingSkill));
        speed = scaled(speed, 1.0 + static_cast<double>(kSkillSpeedFactor) * level);
    }
    // Applied on top of the captain's gain, so the two factors multiply. Each step rounds to f32,
    // so swapping them could change the last digits.
    if (m_owner && m_owner->kind == Trader::kHumanPlayer && m_owner->world &&
        (m_owner->world->research().valueC & kResearchSpeedBit) != 0) {
        speed = scaled(speed, static_cast<double>(kResearchSpeedFactor));
    }
    m_mover.setSpeed(speed);
    // Losing the last flagged ship clears the state flag and ends the wait for one. Gaining a
    // flagged ship sets neither here.
    if (!flaggedShip) {
        if ((m_flagWord & kStateFlag) != 0) {
            m_flagWord = static_cast<std::uint16_t>(m_flagWord & ~kStateFlag);
            markChanged(kChangeFlags);
        }
        if (m_state == kStateAwaitingFlaggedShip) {
            m_state = 0;
            markChanged(kChangeState);
        }
    }
}

void Convoy::setTargetPosition(SeaMapCell cell)
{
    m_targetCell = cell;
    m_targetTown.reset();
}

Town* Convoy::getTargetTown() const
{
    return m_targetTown && m_targetTown->isTown() ? static_cast<Town*>(m_targetTown.get()) : nullptr;
}

// The town's cell is copied now, so the target cell is known without asking the town again. A null
// town keeps the old cell and town and only ends the following.
void Convoy::setTargetTown(Hideout* town)
{
    if (town != nullptr) {
        m_targetCell = town->mapNode.cell();
        m_targetTown = town;
    }
    m_followTarget.reset();
}

void Convoy::setFollowTarget(Convoy* other)
{
    if (other != nullptr) {
        // This is the other convoy's cell at the time of the call; later movement does not update
        // it here.
        m_targetCell = other->m_mover.cell();
        m_followTarget = other;
    }
    m_targetTown.reset();
}

void Convoy::recordLoad()
{
    if (m_cargo) {
        Database::recordLoad(m_loadHistory, *m_cargo);
    }
}

void Convoy::setAutoTradeLogic(AutoTradeLogic* logic)
{
    // Any call ends the wait for a logic, even one that passes null.
    if (m_state == kStateAwaitingLogic) {
        m_state = 0;
        markChanged(kChangeState);
    }
    m_autoTrade = logic;
}

void Convoy::setStateFlag(bool on) { setFlags(kStateFlag, on); }

void Convoy::setFlags(std::uint16_t bits, bool on)
{
    const auto flags = static_cast<std::uint16_t>(on ? (m_flagWord | bits) : (m_flagWord & ~bits));
    if (flags != m_flagWord) {
        m_flagWord = flags;
        markChanged(kChangeFlags);
    }
}

void Convoy::setNamedTown(std::uint8_t town)
{
    m_namedTown = town;
    // The valid bit follows the town: kNoTown clears it, any other index sets it.
    setFlags(kNamedTownValid, town != kNoTown);
}

std::uint32_t Convoy::countFlaggedShips() const
{
    std::uint32_t count = 0;
    for (const auto& ship : m_ships) {
        count += ship && ship->flag() ? 1 : 0;
    }
    return count;
}

void Convoy::setBattleReport(const BattleReport& report)
{
    // Allocated for the first report and overwritten later, so whoever shares the pointer sees the
    // newer one.
    if (!m_battleReport) {
        m_battleReport = std::make_shared<BattleReport>();
    }
    *m_battleReport = report;
}

void Convoy::setTownIndex(const Town* town)
{
    const std::uint8_t index = town != nullptr ? town->index : kNoTown;
    if (index != m_townIndex) {
        m_townIndex = index;
        markChanged(kChangeTownIndex);
    }
}

// Gives the ships' joint hit points as a percentage, rounded up: 1 of 300 gives (100 + 299) / 300
// = 1, so a damaged fleet shows 0 only when no hit points are left.
std::uint8_t Convoy::updateCondition()
{
    std::uint32_t hitPoints = 0;
    std::uint32_t maximum = 0;
    for (const auto& ship : m_ships) {
        if (ship) {
            hitPoints += ship->hitPoints();
            maximum += ship->maximumHitPoints();
        }
    }
    // Without ships or maximum hit points the last condition stays, which also avoids a division
    // by 0.
    if (maximum == 0) {
        return m_condition;
    }
    std::uint32_t condition = 0;
    // Below this bound a full fleet's hit points times 100 still fit 32 bits. Larger fleets divide
    // by a hundredth of the maximum instead.
    if (maximum < 0x1000000) {
        condition = (hitPoints * 100 + maximum - 1) / maximum;
    } else {
        const std::uint32_t hundredth = maximum / 100;
        condition = (hitPoints + hundredth - 1) / hundredth;
    }
    const auto stored = static_cast<std::uint8_t>(condition);
    if (stored != m_condition) {
        m_condition = stored;
        markChanged(kChangeCondition);
    }
    return m_condition;
}

Ship* Convoy::leadShip() const
{
    Ship* lead = nullptr;
    for (const auto& ship : m_ships) {
        if (!ship) {
            continue;
        }
        // The highest type wins, then the higher value byte. On a full tie the earlier ship in the
        // list stays.
        if (lead == nullptr || ship->type() > lead->type() ||
            (ship->type() == lead->type() && ship->valueByte() > lead->valueByte())) {
            lead = ship.get();
        }
    }
    return lead;
}

void Convoy::dissolve()
{
    // The steps below drop references to this convoy, perhaps the last one; this holds it until
    // the end.
    const Core::RefPtr<Convoy> self(this);
    while (!m_ships.empty()) {
        // Each ship leaves the list before it drops its own references, so the loop does not
        // depend on what that call does to the list.
        const Core::RefPtr<Ship> ship = std::move(m_ships.back());
        m_ships.pop_back();
        if (ship) {
            ship->dropReferences();
        }
    }
    if (const Core::RefPtr<Captain> captain = std::move(m_captain)) {
        captain->dropReferences();
    }
    if (m_location) {
        HideoutData* data = m_location->dataPart.get();
        if (data != nullptr) {
            removeRecord(data->convoys, this);
        }
        if (m_location->isTown()) {
            auto& town = static_cast<Town&>(*m_location);
            // A blockade is lifted only if this convoy runs it; the town's status and the world's
            // marker are cleared with it.
            if (data != nullptr && data->blockade.get() == this) {
                data->blockade.reset();
                town.status.setBlockade(0);
                if (World* world = town.getWorld()) {
                    world->markerIndex().setBit(town.index, Town::kMarkerBlockade, false);
                }
            }
            if (town.defenceConvoy.get() == this) {
                town.defenceConvoy.reset();
                town.defenceValue = 0;
            }
        }
        m_location.reset();
    }
    m_targetTown.reset();
    m_followTarget.reset();
    if (m_owner) {
        // Must come before the owner is released, as the list is reached through it.
        removeRecord(m_owner->convoys, this);
        m_owner.reset();
    }
    m_cargo.reset();
    if (const Core::RefPtr<AutoTradeLogic> logic = std::move(m_autoTrade)) {
        logic->clearStopsAndBestStops();
    }
    m_battleReport.reset();
    m_mover.releaseRoute();
}

void Convoy::setCaptain(Captain* captain)
{
    if (m_captain.get() == captain) {
        return;
    }
    m_captain = captain;
    // The captain's sailing skill feeds the speed. Captain::setSkill() does not call this, so a
    // later skill change counts from the next recalculation.
    recalculate();
}

void Convoy::setState(std::uint32_t state)
{
    m_state = state;
    // Marked even when the state is the same, unlike in setFlags().
    markChanged(kChangeState);
}

void Convoy::setMode(std::uint32_t mode)
{
    m_mode = mode;
    markChanged(kChangeMode);
}

void Convoy::setByteN(std::uint8_t value)
{
    m_byteN = value;
    markChanged(kChangeByteN);
}

void Convoy::setValuesOP(std::uint16_t o, std::uint16_t p)
{
    m_valueO = o;
    m_valueP = p;
    markChanged(kChangeValuesOP);
}

void Convoy::convertOlderStateByte()
{
    // Here the byte still holds older state bits, so it is read before being overwritten with
    // kNoTown. A clear 0x2 sets the flag; a set one leaves the flag as it was.
    if ((m_namedTown & 0x2) == 0) {
        m_flagWord = static_cast<std::uint16_t>(m_flagWord | kShipLacksFlagBit);
    }
    m_namedTown = kNoTown;
}

} // namespace Database
