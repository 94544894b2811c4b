#pragma once
// The rules of the towns' shipyards.
#include <cstdint>

namespace Database {
class Ship;
class Town;
class World;
} // namespace Database

namespace Shared {
struct ShipTypeData;
}

namespace Server {

class RuleContext;

namespace DbAccess {

// Whether ships of the type may sail the rivers.
bool isRiverGoing(const Shared::ShipTypeData& type);
// The ship types research has opened to the town, one bit per type.
std::uint16_t researchedShipTypes(RuleContext& context, const Database::Town& town);
// The ship types the town's yard may build, one bit per type.
std::uint16_t buildableShipTypes(RuleContext& context, const Database::Town& town);
// Every shipyard of the world takes the ship types research and its town allow.
void refreshShipyardTypes(RuleContext& context, Database::World& world);

// A yard looks at the ships it builds or mends every this many steps.
inline constexpr std::uint32_t kShipWorkStep = 32;
// The yard's work on a ship at the step: before the ship's completion step the damage still to
// mend shrinks by the share of the time left; from that step on the work is done (no completion
// step, the full hull).
void advanceShipWork(Database::Ship& ship, std::uint32_t step);

} // namespace DbAccess

} // namespace Server
