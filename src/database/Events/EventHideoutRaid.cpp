/*
 * Constructs and destroys the event where Convoy, forward-declared in the header, is complete.
 */
#include "database/Events/EventHideoutRaid.h"

#include "database/Fleet/Convoy.h"

namespace Database {

EventHideoutRaid::EventHideoutRaid() : Record(kKind) {}
EventHideoutRaid::~EventHideoutRaid() = default;

} // namespace Database
