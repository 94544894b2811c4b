/*
 * Links an office to its trader, town, storage and balance, and unlinks it again. Store keeper and
 * balance hold a reference back to the office, so releaseAll clears both directions.
 */
#include "database/Traders/Office.h"

#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/Trader.h"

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
        // A counted copy keeps the building alive while its array entry is removed.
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
        // Cleared before the office drops its own reference, since others may still hold the
        // keeper.
        storeKeeper->setOffice(nullptr);
        storeKeeper.reset();
    }
    if (balance) {
        balance->setOffice(nullptr);
        balance.reset();
    }
}

} // namespace Database
