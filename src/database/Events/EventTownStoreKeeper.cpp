/*
 * Decides after each run whether the event comes due again.
 */
#include "database/Events/EventTownStoreKeeper.h"

#include "database/Trade/StoreKeeper.h"
#include "database/World/GameDate.h"

namespace Database {

EventTownStoreKeeper::EventTownStoreKeeper() : Record(kKind) {}
EventTownStoreKeeper::~EventTownStoreKeeper() = default;

void EventTownStoreKeeper::scheduleNextRun()
{
    if (storeKeeper && referenceCount() == kRunningHolders) {
        // Counting from the old due time, not from the present, keeps the daily rhythm even when a
        // run comes late.
        setDueTime(dueTime() + GameDate::kStepsPerDay);
    } else {
        setDueTime(0);
    }
}

} // namespace Database
