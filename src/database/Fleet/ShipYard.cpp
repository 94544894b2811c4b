/*
 * Runs a shipyard's stock of ships, its order queue and the goods needed for building. A ship
 * taken in is cut off from convoy and owner before it is listed. Orders join at the back, the
 * front one leaves through popOrder and later ones through cancelOrder; entries may be null, so
 * each is tested before use. Most setters mark a change bit only when the value really changes.
 */
#include "database/Fleet/ShipYard.h"

#include "database/Fleet/Ship.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/World/GameDate.h"
#include "database/World/World.h"

#include <algorithm>

namespace Database {

ShipYard::ShipYard() = default;
ShipYard::~ShipYard() = default;

void ShipYard::initialize(Town* town)
{
    m_town = town;
    m_byteB = 0;
    m_neededGoods = {};
}

// Ships and orders are emptied before their lists are cleared, because clearing gives up the
// yard's way to reach them. An order is shared, so its orderer is let go even if the order itself
// lives on elsewhere.
void ShipYard::releaseAll()
{
    m_town.reset();
    for (const Core::RefPtr<Ship>& ship : m_ships) {
        if (ship) {
            ship->dropReferences();
        }
    }
    m_ships.clear();
    for (const std::shared_ptr<ShipOrder>& order : m_orders) {
        if (order) {
            order->orderer.reset();
        }
    }
    m_orders.clear();
}

void ShipYard::addShip(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // Must come before setConvoy(nullptr): the ship finds the convoy to leave through its own
    // link, and with that already null it would stay in the convoy's list. The setConvoy call that
    // follows still matters, as it clears the ship's flag.
    ship->setLayUpLocation(m_town.get());
    ship->setConvoy(nullptr);
    ship->setOwner(nullptr);
    if (ship->valueQ() != 0) {
        ship->setValueQ(0);
    }
    appendUnique(m_ships, ship);
}

// The offer value is cleared even when the ship is not listed here. Its owner and lay-up location
// stay as they are, and positions in the list may change.
void ShipYard::removeShip(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    if (ship->valueQ() != 0) {
        ship->setValueQ(0);
    }
    const std::size_t index = indexOf(m_ships, ship);
    if (index != m_ships.size()) {
        removeUnordered(m_ships, index);
    }
}

void ShipYard::addOrder(Dataset* orderer, std::uint32_t value, std::uint8_t flag, std::uint32_t days)
{
    auto order = std::make_shared<ShipOrder>();
    order->orderer = orderer;
    order->duration = days * GameDate::kStepsPerDay;
    order->value = value;
    order->flag = flag;
    // Tested before the order is appended, since afterwards the queue is never empty. Without a
    // town or world the clock keeps its old value.
    if (m_orders.empty() && m_town) {
        if (const World* world = m_town->getWorld()) {
            setBuildClock(world->worldTime());
        }
    }
    m_orders.push_back(std::move(order));
}

void ShipYard::cancelOrder(std::uint32_t index)
{
    if (index == 0 || index >= m_orders.size()) {
        return;
    }
    if (m_orders[index]) {
        m_orders[index]->orderer.reset();
    }
    m_orders.erase(m_orders.begin() + static_cast<std::ptrdiff_t>(index));
}

void ShipYard::popOrder()
{
    if (m_orders.empty()) {
        return;
    }
    if (m_orders.front()) {
        m_orders.front()->orderer.reset();
    }
    // Searching from the second entry is valid because the queue is not empty. With entries A,
    // null, B the queue becomes just B; if only nulls follow A, it ends up empty.
    const auto firstOrder = std::find_if(m_orders.begin() + 1, m_orders.end(),
                                         [](const std::shared_ptr<ShipOrder>& order) { return order != nullptr; });
    m_orders.erase(m_orders.begin(), firstOrder);
}

// With a need of 10, taking 4 leaves 6 and marks nothing, while taking 11 leaves 0 and clears the
// bit.
void ShipYard::takeGood(std::uint32_t good, std::uint32_t amount)
{
    if (good >= kGoodCount) {
        return;
    }
    std::uint16_t& needed = m_neededGoods[good];
    if (amount <= needed) {
        needed = static_cast<std::uint16_t>(needed - amount);
        return;
    }
    // More than was needed arrived: the good is no longer missing. Taking exactly the need
    // leaves the bit as it is.
    needed = 0;
    if (good < kFirstGoodWithoutBit) {
        const auto bit = static_cast<std::uint16_t>(1u << good);
        if ((m_missingGoods & bit) != 0) {
            m_missingGoods = static_cast<std::uint16_t>(m_missingGoods & ~bit);
            markChanged(kChangeMissingGoods);
        }
    }
}

bool ShipYard::hasFreeYardBuilding()
{
    // A building once found is kept, so later calls skip the search; until one is found, each call
    // searches again.
    if (!m_yardBuilding && m_town) {
        const auto found = std::find_if(m_town->buildings.begin(), m_town->buildings.end(),
                                        [](const Core::RefPtr<Building>& building) {
                                            return building && building->type == BuildingType::kTownShipyard;
                                        });
        if (found != m_town->buildings.end()) {
            m_yardBuilding = *found;
        }
    }
    return m_yardBuilding && !m_yardBuilding->construction;
}

void ShipYard::setBuildClock(std::uint32_t step)
{
    if (step != m_buildClock) {
        m_buildClock = step;
        markChanged(kChangeBuildClock);
    }
}

void ShipYard::setShortA(std::uint16_t value)
{
    if (value != m_shortA) {
        m_shortA = value;
        markChanged(kChangeShortA);
    }
}

void ShipYard::setShortB(std::uint16_t value)
{
    if (value != m_shortB) {
        m_shortB = value;
        markChanged(kChangeShortB);
    }
}

void ShipYard::setShorts(std::uint16_t a, std::uint16_t b)
{
    m_shortA = a;
    m_shortB = b;
    markChanged(kChangeShortA | kChangeShortB);
}

void ShipYard::setByteA(std::uint8_t value)
{
    if (value != m_byteA) {
        m_byteA = value;
        markChanged(kChangeByteA);
    }
}

void ShipYard::setByteB(std::uint8_t value)
{
    if (value != m_byteB) {
        m_byteB = value;
        markChanged(kChangeByteB);
    }
}

void ShipYard::setMissingGoods(std::uint16_t mask)
{
    if (mask != m_missingGoods) {
        m_missingGoods = mask;
        markChanged(kChangeMissingGoods);
    }
}

// The mask itself is not altered here; its change bit also announces new amounts of the goods that
// have a bit.
void ShipYard::setNeededGoods(std::uint32_t good, std::uint16_t amount)
{
    if (good >= kGoodCount || m_neededGoods[good] == amount) {
        return;
    }
    m_neededGoods[good] = amount;
    if (good < kFirstGoodWithoutBit) {
        markChanged(kChangeMissingGoods);
    }
}

void ShipYard::convertOrderTimes()
{
    // The stored times first: an order listed twice is converted from what was read.
    std::vector<std::uint32_t> stored;
    for (const std::shared_ptr<ShipOrder>& order : m_orders) {
        if (order) {
            stored.push_back(order->duration);
        }
    }
    // Counts only non-null orders, as the first pass did, so it stays in line with the stored
    // times. Times of 100, 250 and 400 become durations of 0, 150 and 150.
    std::size_t next = 0;
    for (const std::shared_ptr<ShipOrder>& order : m_orders) {
        if (order) {
            order->duration = next == 0 ? 0 : stored[next] - stored[next - 1];
            ++next;
        }
    }
}

} // namespace Database
