/*
 * Creates and destroys the event where Convoy is a complete type.
 */
#include "database/Events/EventWorldBunteKuh.h"

#include "database/Fleet/Convoy.h"

namespace Database {

EventWorldBunteKuh::EventWorldBunteKuh() : Record(kKind) {}
EventWorldBunteKuh::~EventWorldBunteKuh() = default;

} // namespace Database
