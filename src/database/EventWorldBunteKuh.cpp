/*
 * Constructs the event with its kind number, with Convoy's header included.
 */
#include "database/EventWorldBunteKuh.h"

#include "database/Convoy.h"

namespace Database {

EventWorldBunteKuh::EventWorldBunteKuh() : Record(kKind) {}
EventWorldBunteKuh::~EventWorldBunteKuh() = default;

} // namespace Database
