#pragma once
// Where a ship lies: the laid-up lists of its location and its convoy, as the ship actions move
// it between them.
namespace Database {
class Hideout;
class Ship;
} // namespace Database

namespace Shared::ShipPlaces {

// Appends the ship to the location's laid-up list (once) and lays it up there.
void layUp(Database::Ship& ship, Database::Hideout& location);
// Takes the ship off its location's laid-up list; the location stays.
void leaveLaidUpList(Database::Ship& ship);
// Takes the ship out of its convoy's list; the ship keeps its convoy reference.
void leaveConvoyList(Database::Ship& ship);
// Clears the busy step (change bit 0x10 when it was set).
void clearBusy(Database::Ship& ship);

} // namespace Shared::ShipPlaces
