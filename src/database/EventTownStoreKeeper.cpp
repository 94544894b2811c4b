/*
 * Constructs the event with its kind number, with the StoreKeeper header included.
 */
#include "database/EventTownStoreKeeper.h"

#include "database/StoreKeeper.h"

namespace Database {

EventTownStoreKeeper::EventTownStoreKeeper() : Record(kKind) {}
EventTownStoreKeeper::~EventTownStoreKeeper() = default;

} // namespace Database
