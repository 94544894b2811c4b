/*
 * Keeps a town's buildings in a doubly linked chain sorted by chainKey. Insertion searches from
 * whatever building the caller's head names, links both neighbours, then moves the head to the
 * front.
 */
#include "database/Building.h"

#include "database/BuildingConstruction.h"
#include "database/Office.h"
#include "database/Town.h"

namespace Database {

Building::Building() = default;
Building::~Building() = default;

void Building::insertIntoChain(Core::RefPtr<Building>& head)
{
    // The head is compared separately because a lone head has no neighbours and isChained answers
    // false for it.
    if (head.get() == this || isChained()) {
        return;
    }
    if (!head) {
        head = this;
        return;
    }
    const float key = chainKey();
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
        // Passing equal keys puts the newcomer behind them: 5 into 2, 5, 9 lands just before 9.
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
    Building* first = head.get();
    while (first->chainPrev) {
        first = first->chainPrev.get();
    }
    head = first;
}

std::uint16_t Building::detach()
{
    office.reset();
    town.reset();
    construction.reset();
    return kNoIndex;
}

} // namespace Database
