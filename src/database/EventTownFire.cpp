/*
 * Constructs the event with its kind number, with Building's header included.
 */
#include "database/EventTownFire.h"

#include "database/Building.h"

namespace Database {

EventTownFire::EventTownFire() : Record(kKind) {}
EventTownFire::~EventTownFire() = default;

} // namespace Database
