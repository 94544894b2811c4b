/*
 * Constructs the event under its own kind number, with the header of Trader included.
 */
#include "database/EventWorldPirateClanRespawn.h"

#include "database/Trader.h"

namespace Database {

EventWorldPirateClanRespawn::EventWorldPirateClanRespawn() : Record(kKind) {}
EventWorldPirateClanRespawn::~EventWorldPirateClanRespawn() = default;

} // namespace Database
