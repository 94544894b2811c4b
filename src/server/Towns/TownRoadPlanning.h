#pragma once
// The town's road planning: one pass that joins the open ends of the town's streets (road kinds 5
// and 6) to the road network. An end is extended straight ahead, or a little to either side, until
// it meets another road; ends that lie close together are joined to each other. Every join goes
// to the clients as two road actions: the road that is met is split at the meeting point, then the
// growing road is extended onto it and merged.
#include <cstdint>
#include <span>

namespace Database {
class Town;
}

namespace Server {

class EventTownRoads;
class ServerData;

namespace DbAccess {

// How far an end is extended: the road width 12, plus 4, plus the clearance 4.025.
constexpr float kRoadExtension = 20.025f;
// How far the side probes reach aside of the straight one.
constexpr float kRoadSideOffset = 0.1f * kRoadExtension;
// Open ends closer than this (squared distance below 144) are joined to each other.
constexpr float kJoinDistance = 12.0f;

// Extends the road's open end straight ahead, else to one side, else to the other, onto the first
// road of the allowed kinds that the probe meets without passing a building or plot, and queues
// the split and merge. True when a join was queued; false for a last piece too short to give a
// direction, or when the probe meets a road it may not join.
bool extendRoadEnd(Database::Town& town, EventTownRoads& event, ServerData& server, std::uint16_t road);

// For a list of at least two roads: joins every road's end to the end of each earlier road of the
// list that lies closer than the joining distance, when the straight piece between them is free.
// kindSix chooses which road kinds the piece may cross or join (those of kind 6 roads, else those
// of kind 5 roads).
void joinNearbyRoadEnds(Database::Town& town, EventTownRoads& event, ServerData& server,
                        std::span<const std::uint16_t> roads, bool kindSix);

} // namespace DbAccess

} // namespace Server
