#pragma once
// The convoys' orders at sea: following another convoy, escorting and watching, and repairing
// where they lie.
#include "database/SeaMap/SeaMapCell.h"

#include <cstdint>
#include <span>

namespace Database {
class Convoy;
class Trader;
} // namespace Database

namespace Shared {
class NavMap;
}

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The pursuit of the followed convoy; the steps until the next, 0 or less when it has ended.
std::int32_t pursueConvoy(ServerData& server, Database::Convoy& convoy);
// The escort's patrol; the step at which it is due next, 0 when it has ended.
std::uint32_t escortStep(Database::Convoy& convoy, ServerData& server);
// The escort looks out for prey within its patrol radius: pirates, or, under the piracy flag, the
// computer's trading convoys. True when it took up the chase of one.
bool patrolScan(Database::Convoy& convoy, ServerData& server);
// The escort takes up the chase of the other convoy unless that one sails away from it. True
// when the chase was ordered.
bool followIfApproaching(Database::Convoy& escort, RuleContext& context, Database::Convoy& other);
// The escort closes in on the convoy it follows, and falls upon it once alongside; the steps
// until it looks again.
std::uint8_t chaseFollowedConvoy(ServerData& server, Database::Convoy& convoy);
// A repair step at sea; the steps until the next, 0 or less when the repair has ended.
std::int32_t repairAtSea(ServerData& server, Database::Convoy& convoy);
// Sends the convoy to the cell, unless it is bound for a place within 2 cells of it already; a
// convoy that cannot sail rivers is sent to the river's mouth instead.
void moveConvoyToCell(ServerData& server, Database::Convoy& convoy, Database::SeaMapCell target);
// Whether the owners of the two convoys may fight each other, the first attacking.
bool canAttack(const Database::Convoy& attacker, const Database::Convoy& defender);
// Whether a convoy of the trader lies within pursuit sight of the convoy (false when the convoy
// is not on the map).
bool friendNear(RuleContext& context, const Database::Convoy& convoy, const Database::Trader& trader);

// Where a pursuer sets its course for a followed convoy under way, and the steps until it looks
// again.
struct MeetingPoint {
    Database::SeaMapCell cell;
    std::int32_t delay = 0;
};
// The meeting point predicted along the followed convoy's remaining route points, for the two
// speeds (map cells per step before the speed factor) and the sea map's (negative) speed factor,
// kept on the navigation map's grid. Without a leg on which the two meet it is the last route
// point.
MeetingPoint predictMeeting(const Shared::NavMap& navMap, Database::SeaMapCell pursuer, float pursuerSpeed,
                            Database::SeaMapCell followed, float followedSpeed,
                            std::span<const Database::SeaMapCell> routePoints, float speedFactor);

} // namespace DbAccess

} // namespace Server
