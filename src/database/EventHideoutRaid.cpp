/*
 * Constructs the event with its kind number, with Convoy's header included.
 */
#include "database/EventHideoutRaid.h"

#include "database/Convoy.h"

namespace Database {

EventHideoutRaid::EventHideoutRaid() : Record(kKind) {}
EventHideoutRaid::~EventHideoutRaid() = default;

} // namespace Database
