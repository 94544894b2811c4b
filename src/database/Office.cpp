/*
 * Ties an office to its trader, town, storage and balance, and takes those ties apart again. After
 * releaseAll() getOwnerValue() returns 0, as it does for any office without an owner.
 */
#include "database/Office.h"

#include "database/Building.h"
#include "database/LimitedContainer.h"
#include "database/OfficeBalance.h"
#include "database/StoreKeeper.h"
#include "database/Town.h"
#include "database/Trader.h"

namespace Database {

Office::Office() = default;
Office::~Office() = default;

void Office::initialize(Trader* trader, Town* place, LimitedContainer* store, OfficeBalance* account)
{
    owner = trader;
    town = place;
    storage = store;
    balance = account;
}

std::uint32_t Office::getOwnerValue() const { return owner ? owner->kind : 0; }

void Office::releaseAll()
{
    while (!buildings.empty()) {
        // This local reference keeps the building alive through detach() and until after
        // pop_back().
        const Core::RefPtr<Building> building = buildings.back();
        if (building) {
            building->detach();
        }
        buildings.pop_back();
    }
    owner.reset();
    town.reset();
    storage.reset();
    if (storeKeeper) {
        // The keeper's link back is cleared first, because after reset() there is no pointer left
        // to reach it through; the balance below follows the same order.
        storeKeeper->setOffice(nullptr);
        storeKeeper.reset();
    }
    if (balance) {
        balance->setOffice(nullptr);
        balance.reset();
    }
}

} // namespace Database
