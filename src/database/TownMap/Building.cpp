/*
 * Manages a building's ties to its town, office, construction site and linked buildings, and its
 * place in the town's sorted chain. Initializing sets the ties and hands the building to the
 * town's map; detach undoes them. Links are kept both as references and as indices, and
 * resolveLinks turns the indices back into references after a load. The setters record change bits
 * beside the values.
 */
#include "database/TownMap/Building.h"

#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"

namespace Database {

Building::Building() = default;
Building::~Building() = default;

void Building::initialize(Town* newTown, Office* newOffice, BuildingConstruction* newConstruction,
                          const Pose& position, std::uint8_t newType, std::uint32_t value)
{
    office = newOffice;
    town = newTown;
    construction = newConstruction;
    plot.setFromPose(position, newType);
    type = newType;
    m_state = 0;
    m_renter = 0;
    m_byteC = 0;
    valueA = value;
    // Comes last, when the plot is set, because the chain is ordered by the plot's smallest x.
    if (town) {
        town->map.addBuilding(this);
    }
}

void Building::initializeFromPlot(const CollisionBox& box, std::uint8_t newType, std::uint32_t value)
{
    office = nullptr;
    town = nullptr;
    construction = nullptr;
    plot = box;
    type = newType;
    m_state = 0;
    m_renter = 0;
    m_byteC = 0;
    valueA = value;
}

std::uint16_t Building::detach()
{
    // Holds the building through the function, since the references dropped below may be the last
    // ones to it.
    const Core::RefPtr<Building> self(this);
    office = nullptr;
    if (town) {
        // Done while the town and the chain neighbours are still set; both are cleared further
        // down.
        town->map.unlinkHead(this);
    }
    town = nullptr;
    construction = nullptr;
    // Joins the two neighbours to each other before this building forgets them.
    if (chainPrev) {
        chainPrev->chainNext = chainNext;
    }
    if (chainNext) {
        chainNext->chainPrev = chainPrev;
    }
    chainPrev = nullptr;
    chainNext = nullptr;
    for (std::size_t slot = 0; slot < kLinkCount; ++slot) {
        // The linked building drops its links back first, so neither side goes on holding the
        // other.
        if (links[slot]) {
            links[slot]->dropLinksTo(this);
        }
        links[slot] = nullptr;
        linkIndex[slot] = kNoIndex;
    }
    road = -1;
    sect = -1;
    return kNoIndex;
}

void Building::moveToOffice(Office* newOffice)
{
    // Null does not mean leaving the office: the building keeps the one it has.
    if (newOffice == nullptr || newOffice == office.get()) {
        return;
    }
    const Core::RefPtr<Building> self(this);
    // Joins the new list before leaving the old one.
    appendUnique(newOffice->buildings, this);
    if (office) {
        const std::size_t place = indexOf(office->buildings, this);
        if (place != office->buildings.size()) {
            removeUnordered(office->buildings, place);
        }
    }
    office = newOffice;
}

void Building::finishConstruction(std::uint32_t bits)
{
    construction = nullptr;
    // Only the low two bits change: 0x14 with bits 7 becomes 0x17.
    valueA = (valueA & ~3u) | (bits & 3u);
}

// One-sided: the other building is not linked back. A null building or a slot above 2 is ignored.
void Building::setLink(Building* linked, std::size_t slot)
{
    if (slot < kLinkCount && linked != nullptr) {
        links[slot] = linked;
        // The reference is not saved, so this index is what a load finds the building by.
        linkIndex[slot] = linked->ownIndex;
    }
}

void Building::dropLinksTo(const Building* building)
{
    for (std::size_t slot = 0; slot < kLinkCount; ++slot) {
        if (links[slot].get() == building) {
            links[slot] = nullptr;
            linkIndex[slot] = kNoIndex;
        }
    }
}

void Building::resolveLinks()
{
    // The chain is not saved either; with no neighbours set, insertIntoChain can take the building
    // again.
    chainPrev = nullptr;
    chainNext = nullptr;
    if (!town) {
        return;
    }
    const auto& buildings = town->buildings;
    for (std::size_t slot = 0; slot < kLinkCount; ++slot) {
        // An index past the end, as kNoIndex is in any list of fewer than 65536 buildings, leaves
        // the slot as it was.
        if (linkIndex[slot] < buildings.size()) {
            links[slot] = buildings[linkIndex[slot]];
        }
    }
}

void Building::setStateBytes(std::uint8_t newState, std::uint8_t newRenter)
{
    setState(newState);
    setRenter(newRenter);
}

void Building::setRenter(std::uint8_t value)
{
    if (m_renter != value) {
        m_renter = value;
        markChanged(kRenterChanged);
    }
}

void Building::setState(std::uint8_t value)
{
    if (m_state != value) {
        m_state = value;
        markChanged(kStateChanged);
    }
}

void Building::setByteC(std::uint8_t value)
{
    if (m_byteC != value) {
        m_byteC = value;
        markChanged(kByteCChanged);
    }
}

void Building::setOnStreet(bool on)
{
    m_onStreet = on ? 1 : 0;
    markChanged(kOnStreetChanged);
}

void Building::insertIntoChain(Core::RefPtr<Building>& head)
{
    // A building alone in its chain has no neighbours, so isChained misses it and the head is
    // compared as well.
    if (head.get() == this || isChained()) {
        return;
    }
    if (!head) {
        head = this;
        return;
    }
    const float key = chainKey();
    // A key below the head's goes in front. The loop moves on only if the head has smaller
    // buildings before it.
    if (head->chainKey() > key) {
        Building* next = head.get();
        while (next->chainPrev && key < next->chainPrev->chainKey()) {
            next = next->chainPrev.get();
        }
        chainPrev = next->chainPrev;
        chainNext = next;
        if (chainPrev) {
            chainPrev->chainNext = this;
        }
        next->chainPrev = this;
    } else {
        Building* previous = head.get();
        // Passes equal keys: 5 put into 2, 5, 5, 9 stops before 9 and lands behind the second 5.
        while (previous->chainNext && !(key < previous->chainNext->chainKey())) {
            previous = previous->chainNext.get();
        }
        chainNext = previous->chainNext;
        chainPrev = previous;
        if (chainNext) {
            chainNext->chainPrev = this;
        }
        previous->chainNext = this;
    }
    // The new building may now be first, so the head is walked back to the front.
    Building* first = head.get();
    while (first->chainPrev) {
        first = first->chainPrev.get();
    }
    head = first;
}

} // namespace Database
