/*
 * Creates and destroys the event where Trader, which it references, is a complete type.
 */
#include "database/Events/EventWorldPirateClanRespawn.h"

#include "database/Traders/Trader.h"

namespace Database {

EventWorldPirateClanRespawn::EventWorldPirateClanRespawn() : Record(kKind) {}
EventWorldPirateClanRespawn::~EventWorldPirateClanRespawn() = default;

} // namespace Database
