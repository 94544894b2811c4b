/*
 * Keeps a ship's links to convoy and lay-up place in step, and wears down and restores its hull.
 * Setting a convoy ends a lay-up, and setting a lay-up location takes the ship out of its convoy.
 * Hit points and wear act as one number: applyWear turns full units of wear into lost hit points,
 * and repairStep borrows the other way.
 */
#include "database/Fleet/Ship.h"

#include "database/Fleet/Convoy.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"

namespace Database {

Ship::Ship() = default;
Ship::~Ship() = default;

void Ship::setOwner(Trader* owner) { m_owner = owner; }

// Sets only the ship's side of the link; the convoy's own ship list is not touched. The lay-up
// location is reset last because its list of laid-up ships is reached through it.
void Ship::setConvoy(Convoy* convoy)
{
    m_convoy = convoy;
    if (convoy != nullptr) {
        if (m_layUpLocation) {
            if (HideoutData* data = m_layUpLocation->dataPart.get()) {
                removeRecord(data->laidUpShips, this);
            }
            m_layUpLocation.reset();
        }
    } else if (m_shipFlag != 0) {
        m_shipFlag = 0;
        markChanged(kChangeFlag);
    }
}

Town* Ship::getTown() const
{
    return m_layUpLocation && m_layUpLocation->isTown() ? static_cast<Town*>(m_layUpLocation.get()) : nullptr;
}

void Ship::setLayUpLocation(Hideout* location)
{
    // The convoy's list may hold the last reference to this ship.
    const Core::RefPtr<Ship> self(this);
    m_layUpLocation = location;
    if (location != nullptr && m_convoy) {
        m_convoy->removeShip(this);
        m_convoy.reset();
    }
}

void Ship::setFlag(bool on)
{
    const std::uint8_t value = on ? 1 : 0;
    if (value != m_shipFlag) {
        m_shipFlag = value;
        markChanged(kChangeFlag);
    }
}

// A new value is stored even when it goes unmarked: 1999 to 2000 marks a change, 2000 to 2999 does
// not.
void Ship::setHitPoints(std::uint32_t value)
{
    if (value == m_hitPoints) {
        return;
    }
    if (value / 1000 != m_hitPoints / 1000) {
        markChanged(kChangeHitPoints);
    }
    m_hitPoints = value;
}

void Ship::loseHitPoint()
{
    if (m_hitPoints != 0) {
        --m_hitPoints;
    }
    markChanged(kChangeHitPoints);
}

// Wear of 30000 plus an amount of 40000 makes 70000: 2 hit points are lost and 4464 stays as wear.
Ship::HullState Ship::applyWear(std::uint32_t amount)
{
    const std::uint32_t total = amount + m_wear;
    m_wear = static_cast<std::uint16_t>(total % kWearUnit);
    if (total < kWearUnit) {
        return HullState::Sound;
    }
    if (m_hitPoints == 0) {
        return HullState::BelowHundredth;
    }
    const std::uint32_t lost = total / kWearUnit;
    m_hitPoints = lost < m_hitPoints ? m_hitPoints - lost : 0;
    markChanged(kChangeHitPoints);
    const std::uint64_t left = m_hitPoints;
    if (left == 0 || left * 100 < m_maximumHitPoints) {
        return HullState::BelowHundredth;
    }
    if (left * 10 < m_maximumHitPoints) {
        return HullState::BelowTenth;
    }
    return HullState::Sound;
}

bool Ship::repairStep(std::uint16_t rate)
{
    // Compared in 64 bits so that the products cannot overflow. With a maximum of 1000, 50 hit
    // points are still repaired and 51 are refused.
    if (std::uint64_t{m_hitPoints} * 100 > std::uint64_t{m_maximumHitPoints} * 5) {
        return false;
    }
    const std::uint32_t before = m_hitPoints;
    std::uint32_t step = (rate + m_maximumHitPoints * 128 / 100) * 8;
    if (step > kWearUnit - 1) {
        m_hitPoints += step / kWearUnit;
        step %= kWearUnit;
    }
    // Too little wear to subtract from: one hit point is gained and its 32768 units go into the
    // wear first. Wear 100 with step 300 ends at 32568.
    if (m_wear < step) {
        m_wear = static_cast<std::uint16_t>(m_wear + kWearUnit);
        m_hitPoints += 1;
    }
    m_wear = static_cast<std::uint16_t>(m_wear - step);
    if (m_hitPoints != before) {
        markChanged(kChangeHitPoints);
    }
    return true;
}


void Ship::setSpeed(float speed)
{
    m_speed = speed;
    markChanged(kChangeSpeed);
}

void Ship::setValueQ(std::uint32_t value)
{
    m_valueQ = value;
    markChanged(kChangeValueQ);
}

void Ship::applyUpgrade(std::uint8_t level, std::uint8_t guns, std::uint32_t maximumHitPoints, std::uint16_t capacity,
                        std::uint16_t gunCrew)
{
    m_valueByte = guns;
    m_byteT = level;
    m_maximumHitPoints = maximumHitPoints;
    m_capacity = capacity;
    m_valueS = gunCrew;
    markChanged(kChangeHitPoints);
}

void Ship::setValueR(std::uint32_t value)
{
    m_valueR = value;
    markChanged(kChangeValueR);
}

} // namespace Database
