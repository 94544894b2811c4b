/*
 * Creates and destroys the event where Trek is a complete type.
 */
#include "database/Events/EventWorldTrekAttack.h"

#include "database/Fleet/Trek.h"

namespace Database {

EventWorldTrekAttack::EventWorldTrekAttack() : Record(kKind) {}
EventWorldTrekAttack::~EventWorldTrekAttack() = default;

} // namespace Database
